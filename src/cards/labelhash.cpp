#include "cards/labelhash.h"

#include <algorithm>
#include <bit>

namespace {

// A process-wide mask, all ones but in tests that force collisions.
quint64 g_valueMask = ~quint64(0);

constexpr quint64 kMul1 = 0x87c37b91114253d5ULL;
constexpr quint64 kMul2 = 0x4cf5ad432745937fULL;

constexpr quint64 rotl(quint64 x, int r) { return (x << r) | (x >> (64 - r)); }

// Spreads every input bit over the whole value (the low bits pick a slot of
// the index's table).
constexpr quint64 finish(quint64 h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

}  // namespace

void TLabelHash::MixWord(quint64 word) {
  word *= kMul1;
  word = rotl(word, 31);
  word *= kMul2;
  m_state ^= word;
  m_state = rotl(m_state, 27) * 5 + 0x52dce729;
}

// Bytes go through m_tail in 8-byte words, so where the parts break does not
// change the words that are mixed.
TLabelHash &TLabelHash::Add(std::string_view bytes) {
  size_t pending = size_t(m_length % 8);
  m_length += bytes.size();
  while (!bytes.empty()) {
    const size_t take = std::min(bytes.size(), 8 - pending);
    std::memcpy(m_tail + pending, bytes.data(), take);
    bytes.remove_prefix(take);
    pending += take;
    if (pending < 8) break;
    quint64 word;
    std::memcpy(&word, m_tail, 8);
    MixWord(word);
    pending = 0;
  }
  return *this;
}

quint64 TLabelHash::Value() const {
  const size_t pending = size_t(m_length % 8);
  quint64 word = 0;
  std::memcpy(&word, m_tail, pending);
  TLabelHash last = *this;
  last.MixWord(word);
  return finish(last.m_state ^ m_length) & g_valueMask;
}

void TLabelHash::KeepBitsForTesting(int bits) {
  g_valueMask = bits >= 64 ? ~quint64(0) : (quint64(1) << bits) - 1;
}

void TLabelSlots::Clear() {
  m_slots.clear();
  m_used = 0;
}

void TLabelSlots::Reserve(size_t keys) {
  const size_t wanted = std::bit_ceil(std::max<size_t>(2 * keys, 16));
  if (wanted <= m_slots.size()) return;
  std::vector<TSlot> old(wanted, TSlot{0, kNone});
  old.swap(m_slots);
  for (const TSlot &slot : old)
    if (slot.number != kNone) m_slots[SlotOf(slot.hash)] = slot;
}

// The slot holding hash, else the empty slot where it would go.
size_t TLabelSlots::SlotOf(quint64 hash) const {
  const size_t mask = m_slots.size() - 1;
  size_t at = size_t(hash) & mask;
  while (m_slots[at].number != kNone && m_slots[at].hash != hash) at = (at + 1) & mask;
  return at;
}

quint32 TLabelSlots::Find(quint64 hash) const {
  return m_slots.empty() ? kNone : m_slots[SlotOf(hash)].number;
}

void TLabelSlots::Put(quint64 hash, quint32 number) {
  if (2 * (m_used + 1) > m_slots.size()) Reserve(m_used + 1);
  TSlot &slot = m_slots[SlotOf(hash)];
  if (slot.number == kNone) ++m_used;
  slot = {hash, number};
}

void TLabelSlots::Prefetch(quint64 hash) const {
  if (!m_slots.empty()) PrefetchForRead(&m_slots[size_t(hash) & (m_slots.size() - 1)]);
}
