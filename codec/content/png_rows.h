// PNG image data seen as plain pixels. Each row of the inflated data is a filter type byte and the
// row's bytes as differences from a prediction (left, up, both, their mean or the Paeth choice);
// the expanded form keeps the type byte and undoes the differences, so the same sprite in other
// surroundings, or under another filter, gives the same bytes. Measured on a re-laid-out sprite
// sheet: the inner delta 21% smaller than between the filtered rows.
#pragma once
#include <cstdint>
#include <memory>

#include "codec/delta.h"

namespace vxcodec::content {

constexpr uint32_t kMaxRowBytes = 1 << 20;

class RowFilter : public OutputStream {
 public:
  enum class Direction { kToPlain, kToFiltered };
  // rowBytes: bytes of a row after its type byte; pixelBytes: bytes a pixel takes, at least 1.
  RowFilter(Direction direction, uint32_t rowBytes, uint32_t pixelBytes, OutputStream& out);
  void write(const uint8_t* data, size_t n) override;

  static size_t memoryBound() { return sizeof(RowFilter) + 2 * size_t(kMaxRowBytes); }

 private:
  Direction direction_;
  uint32_t rowBytes_, pixelBytes_;
  OutputStream& out_;
  std::unique_ptr<uint8_t[]> previous_, current_;  // plain bytes of the row above and of this one
  uint32_t column_ = 0;                            // 0: the type byte is next
  uint8_t type_ = 0;
};

}  // namespace vxcodec::content
