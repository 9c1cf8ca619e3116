// Predicts changed 32-bit references (little-endian fields) inside difference runs from old
// content. When code moves, a reference's new value follows from its old one and from how far its
// target moved; targets move in blocks, so the shift last seen for a target's 4 KiB page predicts
// the next reference into that page. Relative mode: the target is the field's end plus its value;
// absolute mode: the value itself. Both sides learn from each reference coded byte by byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/little_endian.h"

namespace vxcodec {

inline int64_t loadField(const uint8_t* p) { return int32_t(loadLe32(p)); }

class ReferenceTable {
 public:
  static constexpr unsigned kModes = 2, kSlotBits = 16;
  static constexpr size_t kBytes = (size_t(kModes) << kSlotBits) * 2 * sizeof(int64_t);

  ReferenceTable() : slots_(size_t(kModes) << kSlotBits, Slot{kEmpty, 0}) {}

  // The new value of a field whose old value is `oldValue`, ending at oldEnd in the old content
  // and at newEnd in the new one; false when nothing is known about its target.
  bool predict(unsigned mode, int64_t oldValue, uint64_t oldEnd, uint64_t newEnd, uint32_t& value) const {
    int64_t target = mode == 0 ? int64_t(oldEnd) + oldValue : oldValue;
    const Slot& slot = slots_[slotOf(mode, target >> kPageBits)];
    if (slot.key != target >> kPageBits) return false;
    int64_t moved = target + slot.shift;
    value = uint32_t(uint64_t(mode == 0 ? moved - int64_t(newEnd) : moved));
    return true;
  }

  // Starts loading the slots predict() reads for this field in either mode: the table is larger
  // than a core's cache, and the bits that choose the field and mode come first.
  void prefetch(int64_t oldValue, uint64_t oldEnd) const {
    __builtin_prefetch(&slots_[slotOf(0, (int64_t(oldEnd) + oldValue) >> kPageBits)]);
    __builtin_prefetch(&slots_[slotOf(1, oldValue >> kPageBits)]);
  }

  void learn(int64_t oldValue, int64_t newValue, uint64_t oldEnd, uint64_t newEnd) {
    int64_t target = int64_t(oldEnd) + oldValue;
    set(0, target, int64_t(newEnd) + newValue - target);
    set(1, oldValue, newValue - oldValue);
  }

 private:
  static constexpr unsigned kPageBits = 12;
  static constexpr int64_t kEmpty = INT64_MIN;  // no page key comes near it: targets stay below 2^61

  static size_t slotOf(unsigned mode, int64_t key) {
    return size_t(mode) << kSlotBits | size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
  }
  void set(unsigned mode, int64_t target, int64_t shift) {
    slots_[slotOf(mode, target >> kPageBits)] = {target >> kPageBits, shift};
  }

  // A page's key and its shift side by side: one cache miss per look-up.
  struct Slot {
    int64_t key, shift;
  };
  std::vector<Slot> slots_;
};

}  // namespace vxcodec
