#pragma once
// TTextInterner: hands out one arena reference for texts met again while a
// list is built, so that a value repeated on thousands of cards is stored
// once.
//
// Texts are remembered per channel (a parameter definition, or one of the
// builder's own kinds such as normalised flags) in a small table indexed by
// the text's hash: a value recurs in its own parameter, and a table per
// parameter stays small and in cache while millions of values pass. A text
// whose slot holds another one is stored again and takes the slot over, so
// the memory of the interner is bounded and a miss costs one copy, never a
// wrong text. Not thread-safe; one per builder.
#include <QtGlobal>
#include <memory>
#include <string_view>
#include <vector>

#include "cards/cardarena.h"

class TTextInterner {
 public:
  explicit TTextInterner(TCardArena &arena) : m_arena(&arena) {}
  // Starts over on another arena (what was remembered belongs to the old one).
  void SetArena(TCardArena &arena);
  TCardArena &Arena() const { return *m_arena; }

  TTextRef Intern(quint32 channel, std::string_view text);

  static quint64 Hash(std::string_view text);

 private:
  static constexpr int kSlotBits = 8;
  struct TSlot {
    quint64 hash = 0;
    TTextRef ref = TCardArena::kEmpty;  // kEmpty: free
  };
  using TTable = std::unique_ptr<TSlot[]>;

  TSlot *TableOf(quint32 channel);

  TCardArena *m_arena;
  std::vector<TTable> m_tables;  // by channel, made on first use
};
