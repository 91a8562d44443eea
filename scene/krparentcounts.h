// How many links a node has to each of its further parents: an open-address
// table keyed by pointer, so that a sprite's frame leaving one parent and
// joining another every step allocates nothing once the table has grown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename Parent>
class KRParentCounts {
 public:
  bool empty() const { return size_ == 0; }

  void add(Parent* parent) {
    // At most a quarter full: a step's lookup and erase stay a probe or two.
    if ((size_ + 1) * 4 > slots_.size()) grow();
    Slot& slot = slots_[find(parent)];
    if (!slot.parent) {
      slot.parent = parent;
      ++size_;
    }
    ++slot.count;
  }

  // One link to parent goes; false when there was none.
  bool remove(Parent* parent) {
    if (size_ == 0) return false;
    size_t i = find(parent);
    if (!slots_[i].parent) return false;
    if (--slots_[i].count == 0) erase(i);
    return true;
  }

  // Calls f(parent, count) for every parent.
  template <typename F>
  void for_each(F f) const {
    for (const Slot& slot : slots_) {
      if (slot.parent) f(slot.parent, slot.count);
    }
  }

 private:
  struct Slot {
    Parent* parent = nullptr;
    int count = 0;
  };

  size_t mask() const { return slots_.size() - 1; }
  // The top bits of the address times 2^64 / phi: neighbouring addresses
  // land far apart.
  size_t home(const Parent* parent) const {
    return static_cast<size_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parent)) * 0x9E3779B97F4A7C15ull >>
                               shift_);
  }
  // The slot holding parent, or the empty one where it would go.
  size_t find(const Parent* parent) const {
    size_t i = home(parent);
    while (slots_[i].parent && slots_[i].parent != parent) i = (i + 1) & mask();
    return i;
  }
  // Shifts back the entries after i that would no longer be found past the
  // hole, so that a lookup still stops only at a truly empty slot.
  void erase(size_t i) {
    --size_;
    for (size_t j = (i + 1) & mask(); slots_[j].parent; j = (j + 1) & mask()) {
      size_t want = home(slots_[j].parent);
      if (((j - want) & mask()) >= ((j - i) & mask())) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = Slot{};
  }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 8 : slots_.size() * 2);
    old.swap(slots_);
    shift_ = 64;
    for (size_t n = slots_.size(); n > 1; n /= 2) --shift_;
    for (const Slot& slot : old) {
      if (slot.parent) slots_[find(slot.parent)] = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t size_ = 0;
  int shift_ = 64;  // 64 - log2 of the slot count
};
