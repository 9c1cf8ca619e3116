/*
 * Sorts the suffixes of a byte string by ordering only its LMS positions, where an S suffix
 * follows an L one, and deriving the rest from them. sais() calls induce() twice: first to sort
 * the LMS substrings for naming, then to place every suffix from the ordered LMS ones. The output
 * array is also the workspace in between, so the steps depend on their order.
 */
#include "codec/induced_sort.h"

#include <algorithm>
#include <vector>

namespace vxcodec {
namespace {

void bucketBounds(const std::vector<int32_t>& count, std::vector<int32_t>& bucket, bool ends) {
  int32_t sum = 0;
  for (size_t c = 0; c < count.size(); ++c) {
    sum += count[c];
    bucket[c] = ends ? sum : sum - count[c];
  }
}

// Induced sorting with a virtual sentinel after s[n-1], smaller than every symbol.
template <class Symbol>
void sais(const Symbol* s, int32_t* sa, int32_t n, int32_t k) {
  if (n == 0) return;
  if (n == 1) {
    sa[0] = 0;
    return;
  }
  std::vector<uint8_t> isS(static_cast<size_t>(n), 0);
  // S means smaller than the next suffix; equal symbols take the next one's type, and the last
  // position stays L because the sentinel is smaller. In "banana" positions 1 and 3 are S, and
  // both are LMS.
  for (int32_t i = n - 2; i >= 0; --i) isS[i] = s[i] < s[i + 1] || (s[i] == s[i + 1] && isS[i + 1]);
  auto isLms = [&](int32_t i) { return i > 0 && i < n && isS[i] && !isS[i - 1]; };
  std::vector<int32_t> count(static_cast<size_t>(k), 0), bucket(static_cast<size_t>(k));
  for (int32_t i = 0; i < n; ++i) ++count[size_t(s[i])];

  auto induce = [&] {
    bucketBounds(count, bucket, false);
    sa[bucket[size_t(s[n - 1])]++] = n - 1;  // follows the sentinel, the smallest suffix
    for (int32_t i = 0; i < n; ++i) {
      int32_t j = sa[i] - 1;
      if (sa[i] > 0 && !isS[j]) sa[bucket[size_t(s[j])]++] = j;
    }
    bucketBounds(count, bucket, true);
    for (int32_t i = n - 1; i >= 0; --i) {
      int32_t j = sa[i] - 1;
      if (sa[i] > 0 && isS[j]) sa[--bucket[size_t(s[j])]] = j;
    }
  };

  // Sort the LMS substrings.
  std::fill(sa, sa + n, -1);
  bucketBounds(count, bucket, true);
  for (int32_t i = 1; i < n; ++i)
    if (isLms(i)) sa[--bucket[size_t(s[i])]] = i;
  induce();

  // Name them in sorted order; equal substrings share a name.
  int32_t m = 0;
  for (int32_t i = 0; i < n; ++i)
    if (isLms(sa[i])) sa[m++] = sa[i];
  std::fill(sa + m, sa + n, -1);
  int32_t names = 0, prev = -1;
  for (int32_t i = 0; i < m; ++i) {
    int32_t pos = sa[i];
    bool differ = prev < 0;
    for (int32_t d = 0; !differ; ++d) {
      if (pos + d == n || prev + d == n || s[pos + d] != s[prev + d] || isS[pos + d] != isS[prev + d]) {
        differ = true;
      } else if (d > 0 && (isLms(pos + d) || isLms(prev + d))) {
        differ = !(isLms(pos + d) && isLms(prev + d));
        break;
      }
    }
    if (differ) {
      ++names;
      prev = pos;
    }
    // Two LMS positions are never adjacent, so pos >> 1 gives each its own slot, and m is at most
    // n / 2, so the names fit behind the m sorted positions.
    sa[m + (pos >> 1)] = names - 1;
  }
  std::vector<int32_t> reduced, lmsPos;
  reduced.reserve(size_t(m));
  lmsPos.reserve(size_t(m));
  for (int32_t i = 1; i < n; ++i)
    if (isLms(i)) {
      lmsPos.push_back(i);
      reduced.push_back(sa[m + (i >> 1)]);
    }

  // Order the LMS suffixes: directly when names are unique, else recursively.
  std::vector<int32_t> order(static_cast<size_t>(m));
  if (names < m) {
    sais(reduced.data(), order.data(), m, names);
  } else {
    for (int32_t i = 0; i < m; ++i) order[size_t(reduced[size_t(i)])] = i;
  }

  std::fill(sa, sa + n, -1);
  bucketBounds(count, bucket, true);
  // Goes backwards because each bucket fills from its end, which keeps LMS suffixes with the same
  // first symbol in order.
  for (int32_t i = m - 1; i >= 0; --i) {
    int32_t p = lmsPos[size_t(order[size_t(i)])];
    sa[--bucket[size_t(s[p])]] = p;
  }
  induce();
}

}  // namespace

void inducedSort(const uint8_t* data, int32_t* sa, int32_t n) { sais(data, sa, n, 256); }

}  // namespace vxcodec
