/*
 * Sorts the suffixes of a byte span once, then answers longest-match queries by binary search over
 * their ranks. The constructor also records where each two-byte prefix starts among the ranks, and
 * find narrows its range with that. The span is not copied, so it must outlive the object.
 */
#include "codec/suffix_array.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "codec/induced_sort.h"
#ifdef VX_DIVSUFSORT
#include <divsufsort.h>
#endif

namespace vxcodec {

SuffixArray::SuffixArray(const uint8_t* data, uint64_t size) : data_(data) {
  if (size > kMaxSpan) throw std::length_error("suffix array span too large");
  sa_.resize(size_t(size));
  if (size == 0) return;
#ifdef VX_DIVSUFSORT
  if (divsufsort(data, sa_.data(), int32_t(size)) != 0) throw std::bad_alloc();
#else
  inducedSort(data, sa_.data(), int32_t(size));
#endif
  // Keys no suffix has get the rank of the next larger one, or size, which makes their range
  // empty. For "aba", bucket_[0x6162] is 1 and bucket_[0x6163] is 2.
  bucket_.assign(kBuckets + 1, uint32_t(size));
  uint32_t next = 0;
  for (uint64_t r = 0; r < size; ++r)
    for (uint32_t key = bucketOf(uint64_t(sa_[size_t(r)])); next <= key; ++next) bucket_[next] = uint32_t(r);
}

uint64_t SuffixArray::commonWith(uint64_t rank, const uint8_t* q, uint64_t qlen, uint64_t from) const {
  uint64_t p = at(rank), limit = std::min(qlen, size() - p);
  while (from < limit && data_[p + from] == q[from]) ++from;
  return from;
}

uint64_t SuffixArray::find(const uint8_t* q, uint64_t qlen, uint64_t& length) const {
  length = 0;
  if (sa_.empty()) return 0;
  uint64_t lo = 0, hi = size() - 1;
  if (qlen >= 2) {
    uint32_t key = uint32_t(q[0]) << 8 | q[1];
    // Without a suffix of these two bytes the whole range is searched, for one byte in common.
    if (bucket_[key + 1] > bucket_[key]) {
      lo = bucket_[key];
      hi = bucket_[key + 1] - 1;
    }
  }
  uint64_t llo = commonWith(lo, q, qlen, 0), lhi = commonWith(hi, q, qlen, 0);
  while (hi - lo > 1) {
    uint64_t mid = lo + (hi - lo) / 2;
    // Every rank between lo and hi shares at least the shorter of the two end matches with q, so
    // those bytes are skipped.
    uint64_t l = commonWith(mid, q, qlen, std::min(llo, lhi));
    if (l == qlen) {
      length = l;
      return mid;
    }
    uint64_t p = at(mid);
    // A suffix that ends inside q sorts before it; l < qlen holds here, so q[l] exists.
    if (p + l == size() || data_[p + l] < q[l]) {
      lo = mid;
      llo = l;
    } else {
      hi = mid;
      lhi = l;
    }
  }
  length = std::max(llo, lhi);
  return llo >= lhi ? lo : hi;
}

}  // namespace vxcodec
