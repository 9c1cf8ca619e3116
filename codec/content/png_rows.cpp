#include "codec/content/png_rows.h"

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
      int p = left + up - upLeft, pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
      return pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
    }
    default:
      return 0;
  }
}

}  // namespace

RowFilter::RowFilter(Direction direction, uint32_t rowBytes, uint32_t pixelBytes, OutputStream& out)
    : direction_(direction),
      rowBytes_(rowBytes),
      pixelBytes_(pixelBytes),
      out_(out),
      previous_(new uint8_t[rowBytes]()),
      current_(new uint8_t[rowBytes]) {}

void RowFilter::write(const uint8_t* data, size_t n) {
  uint8_t piece[4096];
  size_t made = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t in = data[i], outByte;
    if (column_ == 0) {
      if (in > 4) throw DecodeError("image row of unknown filter type");
      type_ = outByte = in;
    } else {
      uint32_t x = column_ - 1;
      uint8_t left = x >= pixelBytes_ ? current_[x - pixelBytes_] : 0;
      uint8_t upLeft = x >= pixelBytes_ ? previous_[x - pixelBytes_] : 0;
      uint8_t p = predict(type_, left, previous_[x], upLeft);
      uint8_t plain = direction_ == Direction::kToPlain ? uint8_t(in + p) : in;
      current_[x] = plain;
      outByte = direction_ == Direction::kToPlain ? plain : uint8_t(in - p);
    }
    if (++column_ > rowBytes_) {
      column_ = 0;
      previous_.swap(current_);
    }
    piece[made++] = outByte;
    if (made == sizeof piece) {
      out_.write(piece, made);
      made = 0;
    }
  }
  if (made) out_.write(piece, made);
}

}  // namespace vxcodec::content
