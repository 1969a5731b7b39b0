#pragma once
// TTextInterner: hands out one arena reference for texts met again while a
// list is built, so that a value repeated on thousands of cards is stored
// once.
//
// Texts are remembered per channel (a parameter definition, or one of the
// builder's own kinds such as normalised flags) in a small table indexed by
// the text's hash: a value recurs in its own parameter, and a table per
// parameter stays small while millions of values pass. A text whose slot
// holds another one is stored again and takes the slot over, so the memory
// of the interner is bounded and a miss costs one copy, never a wrong text.
//
// The load is bound by memory access, not by arithmetic: a slot keeps a
// text's first 8 bytes, so that short texts (most values: numbers, codes)
// are recognised without reading the arena, and a channel whose texts
// hardly ever recur (ids, batch numbers, times) stops being looked up at
// all after a trial, leaving the cache to the others. Not thread-safe; one
// per builder.
#include <QtGlobal>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "cards/cardarena.h"

class TTextInterner {
 public:
  explicit TTextInterner(TCardArena &arena) : m_arena(&arena) {}

  TTextRef Intern(quint32 channel, std::string_view text);

  // Interns many texts at once (a card's values), each as Intern would in
  // turn: the memory of all their slots is asked for before the first is
  // looked at, so the look-ups wait for memory side by side, not one
  // after the other.
  struct TRequest {
    quint32 channel;
    std::string_view text;
    TTextRef ref;  // the answer
  };
  void InternAll(std::span<TRequest> requests);

  // A 64-bit hash of text (also used for other keys of the builder).
  static quint64 Hash(std::string_view text);

 private:
  static constexpr int kSlotBits = 8;
  // A channel's trial: after this many look-ups, fewer hits than
  // 1/kRareHitShare of them turn the channel's look-ups off.
  static constexpr quint32 kTrialLookups = 512;
  static constexpr quint32 kRareHitShare = 16;

  struct TSlot {
    quint64 head = 0;                   // the text's first 8 bytes, zero-padded
    TTextRef ref = TCardArena::kEmpty;  // kEmpty: free
    quint32 length = 0;
  };
  struct TChannel {
    std::unique_ptr<TSlot[]> entries;
    quint32 lookups = 0, hits = 0;
    bool off = false;
  };

  // Where a text's look-up stands between the passes of InternAll.
  struct TLookup {
    TSlot *slot;  // null: not looked up (empty text, channel off)
    quint64 head;
  };

  TChannel &ChannelOf(quint32 channel);
  TLookup Locate(quint32 channel, std::string_view text);
  bool Matches(const TLookup &lookup, std::string_view text) const;
  TTextRef Resolve(quint32 channel, const TLookup &lookup, std::string_view text);
  static void Count(TChannel &channel, bool hit);

  TCardArena *m_arena;
  std::vector<TChannel> m_channels;  // tables made on first use
  std::vector<TLookup> m_lookups;    // InternAll's, kept for the next card
};
