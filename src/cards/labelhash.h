#pragma once
// TLabelHash: a 64-bit hash of a byte string fed in parts. Feeding "红点",
// "@", "7", "管" gives the same value as feeding "红点@7管" at once, so a
// label's hash is made from its parts without putting the label together.
// Used for the flag-label index's keys; equal hashes do not prove equal
// texts, so users compare the texts on a hash match.
#include <QtGlobal>
#include <cstring>
#include <string_view>
#include <vector>

class TLabelHash {
 public:
  TLabelHash &Add(std::string_view bytes);
  template <class Parts>
  TLabelHash &AddAll(const Parts &parts) {
    for (std::string_view part : parts) Add(part);
    return *this;
  }
  quint64 Value() const;

  static quint64 Of(std::string_view bytes) { return TLabelHash().Add(bytes).Value(); }

  // For tests: every value made from now on keeps only its low bits bits
  // (64: all), so that different labels share a hash.
  static void KeepBitsForTesting(int bits);

 private:
  void MixWord(quint64 word);

  quint64 m_state = 0x9ae16a3b2f90404fULL;
  quint64 m_length = 0;
  // Bytes not yet mixed (fewer than 8), in the order they came.
  unsigned char m_tail[8] = {};
};

// TLabelSlots: open addressing from a label hash to a 32-bit number (a
// group of the flag-label index). The hashes are already well mixed, so
// their low bits pick the slot.
class TLabelSlots {
 public:
  static constexpr quint32 kNone = ~quint32(0);

  void Clear();
  void Reserve(size_t keys);
  // The number of hash, or kNone.
  quint32 Find(quint64 hash) const;
  // Sets the number of hash, adding the hash when it is new.
  void Put(quint64 hash, quint32 number);
  // Asks the memory for hash's slot ahead of a Find.
  void Prefetch(quint64 hash) const;

 private:
  struct TSlot {
    quint64 hash;
    quint32 number;  // kNone: empty slot
  };
  size_t SlotOf(quint64 hash) const;

  std::vector<TSlot> m_slots;  // a power of two long, at most half full
  size_t m_used = 0;
};

// A hint that address will be read soon, so that a walk over scattered
// memory does not wait for each read in turn; nothing where the compiler
// offers no such hint.
inline void PrefetchForRead(const void *address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}
