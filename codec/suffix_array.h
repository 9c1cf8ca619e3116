// Suffix array of a byte span below 2 GiB, and longest-match queries. Natively sorted by
// libdivsufsort (several times faster, less memory); elsewhere by our own induced sorting.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxcodec {

class SuffixArray {
 public:
  static constexpr uint32_t kBuckets = 1u << 16;
  static constexpr uint64_t kMaxSpan = (uint64_t(1) << 31) - 1;

  SuffixArray(const uint8_t* data, uint64_t size);
  // What the index of `size` bytes holds: the ranks and the first rank of each bucket.
  static uint64_t memoryFor(uint64_t size) { return 4 * size + 4 * (uint64_t(kBuckets) + 1); }

  uint64_t size() const { return sa_.size(); }
  uint64_t at(uint64_t rank) const { return uint64_t(sa_[size_t(rank)]); }
  // Rank of a suffix sharing the longest prefix with q[0, qlen), and that prefix's length.
  uint64_t find(const uint8_t* q, uint64_t qlen, uint64_t& length) const;

 private:
  uint32_t bucketOf(uint64_t p) const { return uint32_t(data_[p]) << 8 | (p + 1 < sa_.size() ? data_[p + 1] : 0); }
  uint64_t commonWith(uint64_t rank, const uint8_t* q, uint64_t qlen, uint64_t from) const;

  const uint8_t* data_;
  std::vector<int32_t> sa_;
  // First rank of the suffixes beginning with each two bytes (a last single byte counts as that
  // byte and 0): a search starts in its bucket, not over all ranks.
  std::vector<uint32_t> bucket_;
};

}  // namespace vxcodec
