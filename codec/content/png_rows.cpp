/*
 * Converts inflated PNG rows between filtered and plain bytes, in either direction, as they stream
 * through. RowFilter::write cuts the input at type bytes and row ends, filterStretch transforms
 * each stretch using predict, and the results go on to the output in pieces. Both directions keep
 * the plain bytes of this row and the one above, so input may be split anywhere.
 */
#include "codec/content/png_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vxcodec::content {

namespace {

uint8_t predict(uint8_t type, uint8_t left, uint8_t up, uint8_t upLeft) {
  switch (type) {
    case 1:
      return left;
    case 2:
      return up;
    case 3:
      return uint8_t((left + up) / 2);
    case 4: {
      // Worked in int, as p can leave 0..255. Ties go to left, then up. With left 10, up 20,
      // upLeft 12: p is 18, the distances are 8, 2 and 6, so up is chosen.
      int p = left + up - upLeft, pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
      return pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
    }
    default:
      return 0;
  }
}

// One stretch of a row, [x0, x0 + count), with the type and direction fixed at compile time.
template <uint8_t Type, bool ToPlain>
void filterStretch(const uint8_t* in, uint8_t* out, uint8_t* current, const uint8_t* previous, size_t x0, size_t count,
                   uint32_t pixelBytes) {
  for (size_t x = x0; x < x0 + count; ++x) {
    uint8_t left = x >= pixelBytes ? current[x - pixelBytes] : 0;
    uint8_t upLeft = x >= pixelBytes ? previous[x - pixelBytes] : 0;
    uint8_t p = predict(Type, left, previous[x], upLeft);
    uint8_t v = in[x - x0];
    // current gets the plain byte in both directions, since later predictions read it. Sums wrap
    // modulo 256: filtered 250 with prediction 10 gives 4, and 4 - 10 gives 250 back.
    current[x] = ToPlain ? uint8_t(v + p) : v;
    out[x - x0] = ToPlain ? current[x] : uint8_t(v - p);
  }
}

template <bool ToPlain>
void filterStretch(uint8_t type, const uint8_t* in, uint8_t* out, uint8_t* current, const uint8_t* previous, size_t x0,
                   size_t count, uint32_t pixelBytes) {
  using Stretch = void (*)(const uint8_t*, uint8_t*, uint8_t*, const uint8_t*, size_t, size_t, uint32_t);
  static const Stretch kByType[5] = {filterStretch<0, ToPlain>, filterStretch<1, ToPlain>, filterStretch<2, ToPlain>,
                                     filterStretch<3, ToPlain>, filterStretch<4, ToPlain>};
  // Indexes without a check: write() has already refused types above 4.
  kByType[type](in, out, current, previous, x0, count, pixelBytes);
}

}  // namespace

// previous_ starts zeroed because the first row is predicted from zeros.
RowFilter::RowFilter(Direction direction, uint32_t rowBytes, uint32_t pixelBytes, OutputStream& out)
    : direction_(direction),
      rowBytes_(rowBytes),
      pixelBytes_(pixelBytes),
      out_(out),
      previous_(new uint8_t[rowBytes]()),
      current_(new uint8_t[rowBytes]) {}

void RowFilter::write(const uint8_t* data, size_t n) {
  uint8_t piece[8192];
  while (n) {
    size_t made = 0;
    while (n && made < sizeof piece) {
      if (column_ == 0) {
        if (*data > 4) throw DecodeError("image row of unknown filter type");
        type_ = piece[made++] = *data++;
        --n;
        column_ = 1;
        continue;
      }
      size_t x0 = column_ - 1, take = std::min({n, sizeof piece - made, size_t(rowBytes_) - x0});
      if (direction_ == Direction::kToPlain)
        filterStretch<true>(type_, data, piece + made, current_.get(), previous_.get(), x0, take, pixelBytes_);
      else
        filterStretch<false>(type_, data, piece + made, current_.get(), previous_.get(), x0, take, pixelBytes_);
      data += take;
      n -= take;
      made += take;
      column_ += uint32_t(take);
      // column_ counts the type byte too, so a finished row leaves it at rowBytes_ + 1.
      if (column_ > rowBytes_) {
        column_ = 0;
        previous_.swap(current_);
      }
    }
    out_.write(piece, made);
  }
}

}  // namespace vxcodec::content
