// The decoder's view of the expanded old content: the old file's own bytes between its regions,
// read in place, and the regions' inflated bytes, written once into a scratch file.
#pragma once
#include <cstdint>
#include <vector>

#include "codec/content/layout.h"
#include "codec/delta.h"

namespace vxcodec::content {

class ExpandedOld : public ByteSource {
 public:
  // Inflates every region the old table (read from `table`) names into `inflated`, which must be
  // empty. Throws DecodeError when the table does not fit the old content.
  ExpandedOld(ByteSource& old, SourceReader& table, OutputStream& inflatedOut, ByteSource& inflated);
  uint64_t size() const override { return size_; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override;

  // Memory of the view at most, whatever the table; and what the constructor holds besides while
  // it inflates (gone when it returns).
  static size_t memoryBound();
  static size_t inflatingMemoryBound();

 private:
  struct Piece {
    uint64_t start;  // in the expanded form
    uint64_t from;   // in the old file, or in the scratch file
    bool inflated;
  };
  ByteSource& old_;
  ByteSource& inflated_;
  std::vector<Piece> pieces_;
  uint64_t size_ = 0;
};

}  // namespace vxcodec::content
