#include "cards/textinterner.h"

#include <cstring>

#include "cards/labelhash.h"

namespace {

constexpr quint64 kMultiplier = 0x9E3779B97F4A7C15ull;

quint64 loadWord(const char *bytes, size_t n) {
  quint64 word = 0;
  std::memcpy(&word, bytes, n);
  return word;
}

quint64 mix(quint64 hash, quint64 word) {
  hash ^= word;
  hash *= kMultiplier;
  return hash ^ (hash >> 29);
}

}  // namespace

// Eight bytes at a time; the values are short (a number, a batch number), so
// most texts cost one or two multiplications.
quint64 TTextInterner::Hash(std::string_view text) {
  quint64 hash = text.size() * kMultiplier;
  const char *at = text.data();
  size_t left = text.size();
  for (; left >= 8; at += 8, left -= 8) hash = mix(hash, loadWord(at, 8));
  if (left) hash = mix(hash, loadWord(at, left));
  return mix(hash, 0x2545F4914F6CDD1Dull);
}

TTextInterner::TChannel &TTextInterner::ChannelOf(quint32 channel) {
  if (channel >= m_channels.size()) m_channels.resize(channel + 1);
  TChannel &table = m_channels[channel];
  if (!table.entries) table.entries = std::make_unique<TSlot[]>(size_t(1) << kSlotBits);
  return table;
}

// A channel that turns off keeps its table until the interner goes: the
// passes of InternAll may still hold slots of it.
void TTextInterner::Count(TChannel &channel, bool hit) {
  if (channel.lookups >= kTrialLookups) return;
  channel.hits += hit;
  if (++channel.lookups == kTrialLookups && channel.hits * kRareHitShare < kTrialLookups)
    channel.off = true;
}

TTextInterner::TLookup TTextInterner::Locate(quint32 channel, std::string_view text) {
  if (text.empty()) return {nullptr, 0};
  TChannel &table = ChannelOf(channel);
  if (table.off) return {nullptr, 0};
  // The slot is picked by the first and last 8 bytes and the length: the
  // text is compared whole anyway, and long texts (phrases, times) differ
  // at their ends.
  const size_t size = text.size();
  const quint64 head = loadWord(text.data(), size < 8 ? size : 8);
  const quint64 tail = size <= 8 ? 0 : loadWord(text.data() + size - 8, 8);
  const quint64 hash = mix(mix(head, size), tail);
  return {&table.entries[hash >> (64 - kSlotBits)], head};
}

// Texts of up to 8 bytes are wholly in the slot; longer ones are compared
// with the arena once their start and length agree.
bool TTextInterner::Matches(const TLookup &lookup, std::string_view text) const {
  const TSlot &slot = *lookup.slot;
  return slot.ref != TCardArena::kEmpty && slot.length == text.size() && slot.head == lookup.head &&
         (text.size() <= 8 || m_arena->Text(slot.ref) == text);
}

TTextRef TTextInterner::Resolve(quint32 channel, const TLookup &lookup, std::string_view text) {
  if (!lookup.slot) return m_arena->Add(text);
  const bool hit = Matches(lookup, text);
  if (!hit) *lookup.slot = {lookup.head, m_arena->Add(text), quint32(text.size())};
  Count(m_channels[channel], hit);
  return lookup.slot->ref;
}

TTextRef TTextInterner::Intern(quint32 channel, std::string_view text) {
  return Resolve(channel, Locate(channel, text), text);
}

void TTextInterner::InternAll(std::span<TRequest> requests) {
  m_lookups.resize(requests.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    m_lookups[i] = Locate(requests[i].channel, requests[i].text);
    if (m_lookups[i].slot) PrefetchForRead(m_lookups[i].slot);
  }
  // A long text whose slot may hold it is compared in the arena: ask for it.
  for (size_t i = 0; i < requests.size(); ++i) {
    const TLookup &lookup = m_lookups[i];
    if (lookup.slot && requests[i].text.size() > 8 && lookup.slot->head == lookup.head &&
        lookup.slot->ref != TCardArena::kEmpty)
      PrefetchForRead(m_arena->Address(lookup.slot->ref));
  }
  for (size_t i = 0; i < requests.size(); ++i)
    requests[i].ref = Resolve(requests[i].channel, m_lookups[i], requests[i].text);
}
