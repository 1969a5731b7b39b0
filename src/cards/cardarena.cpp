#include "cards/cardarena.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// A length takes one byte below 128, else 7 bits per byte, low bits first.
size_t lengthBytes(size_t length) {
  size_t bytes = 1;
  for (; length >= 0x80; length >>= 7) ++bytes;
  return bytes;
}

}  // namespace

TCardArena::TCardArena() {
  // Reference 0, the empty text: a length byte of 0 at the start.
  Reserve(1, 1);
  m_chunks.front()[0] = 0;
}

TCardArena::~TCardArena() = default;

size_t TCardArena::decodeLongLength(size_t first, const quint8 *&at) {
  size_t length = first & 0x7f;
  for (int shift = 7;; shift += 7) {
    const quint8 byte = *at++;
    length |= size_t(byte & 0x7f) << shift;
    if (byte < 0x80) return length;
  }
}

TTextRef TCardArena::Reserve(size_t size, size_t align) {
  size_t at = (m_used + align - 1) & ~(align - 1);
  if (m_chunks.empty() || at + size > m_chunkSize) {
    // Chunks grow from 4 kB (an arena of a few cards read on their own stays
    // small) to 256 kB; a text longer than that gets a chunk of its size.
    const size_t grown = m_chunks.empty() ? kFirstChunkSize : std::min(2 * m_chunkSize, kChunkSize);
    const size_t chunkSize = std::max(size, grown);
    if (m_chunks.size() >= (size_t(1) << (32 - kOffsetBits)))
      throw std::length_error("card arena full");
    m_chunks.push_back(std::make_unique_for_overwrite<char[]>(chunkSize));
    m_chunkSize = chunkSize;
    at = 0;
  }
  m_used = at + size;
  return TTextRef(((m_chunks.size() - 1) << kOffsetBits) | at);
}

TTextRef TCardArena::Add(std::string_view text) {
  if (text.empty()) return kEmpty;
  const size_t header = lengthBytes(text.size());
  const TTextRef ref = Reserve(header + text.size(), 1);
  auto *out = reinterpret_cast<quint8 *>(At(ref));
  for (size_t length = text.size();; length >>= 7) {
    if (length < 0x80) {
      *out++ = quint8(length);
      break;
    }
    *out++ = quint8(0x80 | (length & 0x7f));
  }
  std::memcpy(out, text.data(), text.size());
  return ref;
}

const quint32 *TCardArena::AddWords(std::span<const quint32> words) {
  const TTextRef ref = Reserve(words.size_bytes() ? words.size_bytes() : sizeof(quint32), 4);
  char *out = At(ref);
  if (!words.empty()) std::memcpy(out, words.data(), words.size_bytes());
  return reinterpret_cast<const quint32 *>(out);
}
