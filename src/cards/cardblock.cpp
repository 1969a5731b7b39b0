/*
 * Builds cards in place, one after another, inside one raw buffer, and destroys exactly those it
 * made.
 */
#include "cards/cardblock.h"

#include <new>

#include "cards/techcard.h"

TCardBlock::TCardBlock(size_t capacity)
    : m_storage(new std::byte[capacity * sizeof(TTechCard)]), m_capacity(capacity) {
  static_assert(alignof(TTechCard) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

TCardBlock::~TCardBlock() {
  // Only the first m_count places hold cards; they are destroyed in reverse order, the last made
  // first.
  for (size_t i = m_count; i > 0; --i) At(i - 1)->~TTechCard();
}

TTechCard *TCardBlock::At(size_t index) const {
  return std::launder(reinterpret_cast<TTechCard *>(m_storage.get() + index * sizeof(TTechCard)));
}

TTechCard &TCardBlock::New() {
  TTechCard *card = new (m_storage.get() + m_count * sizeof(TTechCard)) TTechCard();
  ++m_count;
  return *card;
}
