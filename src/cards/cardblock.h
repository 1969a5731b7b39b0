#pragma once
// TCardBlock: the cards of one loaded page in one allocation, so that a list
// of 50,000 cards costs 500 allocations instead of one per card. The cards
// stay where they are made and are destroyed with the block.
#include <cstddef>
#include <memory>

class TTechCard;

class TCardBlock {
 public:
  explicit TCardBlock(size_t capacity);
  ~TCardBlock();
  TCardBlock(const TCardBlock &) = delete;
  TCardBlock &operator=(const TCardBlock &) = delete;

  bool Full() const { return m_count == m_capacity; }
  // A new empty card in the next place (the block must not be full).
  TTechCard &New();

 private:
  TTechCard *At(size_t index) const;

  std::unique_ptr<std::byte[]> m_storage;
  size_t m_capacity;
  size_t m_count = 0;
};
