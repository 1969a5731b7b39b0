#pragma once
// TCardArena: the memory of a card list's texts and small number arrays.
//
// A loaded list holds some 100,000 yarns and millions of parameter values,
// most of them repeated from card to card (cards are copied from a few
// templates; batch numbers, specs and labels recur). So a card keeps no text
// of its own: it keeps 32-bit references (TTextRef) into the arena of its
// list, where each text is stored once after its length, and the builder
// hands out the same reference for a text it has met before (TTextInterner).
// The arena grows by chunks of up to 256 kB and never moves or changes what it
// holds, so a reference, a view or an array pointer stays valid as long as
// the arena; an edit (a flag, the author) stores a new text and points the
// edited card or yarn at it, leaving every other holder of the old one as it
// was. Memory is given back only with the whole arena.
//
// Not thread-safe: the loader fills a new arena on its thread, the GUI
// thread reads and appends to it once the list is handed over.
#include <QtGlobal>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

using TTextRef = quint32;

class TCardArena {
 public:
  // The empty text, present in every arena.
  static constexpr TTextRef kEmpty = 0;

  TCardArena();
  ~TCardArena();
  TCardArena(const TCardArena &) = delete;
  TCardArena &operator=(const TCardArena &) = delete;

  // Stores a copy of text (the empty text is not stored again).
  TTextRef Add(std::string_view text);
  std::string_view Text(TTextRef ref) const {
    const auto *at =
        reinterpret_cast<const quint8 *>(m_chunks[ref >> kOffsetBits].get()) + (ref & kOffsetMask);
    size_t length = *at++;
    if (length >= 0x80) length = decodeLongLength(length, at);
    return std::string_view(reinterpret_cast<const char *>(at), length);
  }
  // The text's first byte, for prefetching.
  const void *Address(TTextRef ref) const {
    return m_chunks[ref >> kOffsetBits].get() + (ref & kOffsetMask);
  }

  // Stores a copy of words (4-byte aligned); the pointer is valid as long as
  // the arena.
  const quint32 *AddWords(std::span<const quint32> words);

 private:
  static constexpr int kOffsetBits = 18;
  static constexpr quint32 kOffsetMask = (1u << kOffsetBits) - 1;
  static constexpr size_t kChunkSize = size_t(1) << kOffsetBits;
  static constexpr size_t kFirstChunkSize = 4096;

  static size_t decodeLongLength(size_t first, const quint8 *&at);
  // Room for size bytes at alignment align in the current chunk (a new one
  // when it is full); returns the reference of the room.
  TTextRef Reserve(size_t size, size_t align);
  char *At(TTextRef ref) { return m_chunks[ref >> kOffsetBits].get() + (ref & kOffsetMask); }

  std::vector<std::unique_ptr<char[]>> m_chunks;
  size_t m_used = 0;       // bytes used of the last chunk
  size_t m_chunkSize = 0;  // size of the last chunk
};
