// The old content every fuzzed delta is decoded against, and the seeds made from it.
#pragma once
#include "codec/tests/test_data.h"

namespace vxcodec::fuzz {

// Filtered 32-bit code, text and unfiltered code whose moved references a seed predicts.
inline const test::Bytes& fuzzOld() {
  static const test::Bytes old = [] {
    test::Bytes b = test::peImage(test::callHeavyCode(40000, 0, 0, 1));
    test::Bytes text = test::wordy(20000, 2);
    b.insert(b.end(), text.begin(), text.end());
    test::Bytes code = test::movedReferences(30, 0, 7);
    b.insert(b.end(), code.begin(), code.end());
    return b;
  }();
  return old;
}

}  // namespace vxcodec::fuzz
