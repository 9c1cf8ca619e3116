// The old contents fuzzed content deltas are decoded against, and the seeds made from them: a PNG
// image and a zip archive of deflated and stored entries.
#pragma once
#include "codec/content/tests/containers.h"
#include "codec/tests/test_data.h"

namespace vxcodec::fuzz {

inline const test::Bytes& contentOld(bool archive) {
  static const test::Bytes image = test::makePng(24, 24, test::wordy(24 * 24 * 4, 1), 500, 9, 5);
  static const test::Bytes zip = test::makeZip(
      {{"a.txt", test::wordy(3000, 2), true}, {"b.bin", test::wordy(800, 3), false}, {"c", test::wordy(2000, 4), true}},
      true);
  return archive ? zip : image;
}

}  // namespace vxcodec::fuzz
