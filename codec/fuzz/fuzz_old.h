// The old content every fuzzed delta is decoded against, and the seeds made from it.
#pragma once
#include "codec/tests/test_data.h"

namespace vxcodec::fuzz {

inline const test::Bytes& fuzzOld() {
  static const test::Bytes old = [] {
    test::Bytes b = test::peImage(test::callHeavyCode(40000, 0, 0, 1));
    test::Bytes text = test::wordy(20000, 2);
    b.insert(b.end(), text.begin(), text.end());
    return b;
  }();
  return old;
}

}  // namespace vxcodec::fuzz
