#include "cards/textinterner.h"

#include <cstring>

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

void TTextInterner::SetArena(TCardArena &arena) {
  m_arena = &arena;
  m_tables.clear();
}

TTextInterner::TSlot *TTextInterner::TableOf(quint32 channel) {
  if (channel >= m_tables.size()) m_tables.resize(channel + 1);
  TTable &table = m_tables[channel];
  if (!table) table = std::make_unique<TSlot[]>(size_t(1) << kSlotBits);
  return table.get();
}

TTextRef TTextInterner::Intern(quint32 channel, std::string_view text) {
  if (text.empty()) return TCardArena::kEmpty;
  const quint64 hash = Hash(text);
  TSlot &slot = TableOf(channel)[hash >> (64 - kSlotBits)];
  if (slot.ref != TCardArena::kEmpty && slot.hash == hash && m_arena->Text(slot.ref) == text)
    return slot.ref;
  slot.hash = hash;
  slot.ref = m_arena->Add(text);
  return slot.ref;
}
