#include "packaging/carried_patch.h"

#include <gtest/gtest.h>

#include "winio/win32_byte_source.h"
#include "patchformat/patch_reader.h"
#include "patchengine/tests/engine_test_files.h"
#include "tests/support/test_program.h"

namespace {

using vxpack::findCarriedPatch;

// The same patch behind the same image, before and after osslsigncode signed the file: found at
// the image's end, and the reader checks it whole without reading into the certificate table.
TEST(CarriedPatch, FoundBehindTheImageSignedOrNot) {
  const uint64_t image = engine_test::fileSize(vxtest::besideTestProgram(L"engine_carrier_stub.exe").wstring());
  const uint64_t patch = engine_test::fileSize(engine_test::fixture(L"payload.bin"));
  const uint64_t plain = engine_test::fileSize(engine_test::fixture(L"plain.exe"));
  ASSERT_EQ(plain, image + patch);
  for (const wchar_t* name : {L"plain.exe", L"signed.exe"}) {
    SCOPED_TRACE(name);
    vxwinio::Win32ByteSource file(engine_test::fixture(name));
    auto region = findCarriedPatch(file);
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(region->offset, image);
    // Signing pads the data to a multiple of eight bytes before its table.
    EXPECT_GE(region->end, image + patch);
    EXPECT_LT(region->end, image + patch + 8);
    vxpack::ByteSourcePrefix bounded(file, region->end);
    vxpatch::PatchReader reader(bounded, region->offset);
    EXPECT_EQ(reader.totalLength(), patch);
    EXPECT_NO_THROW(reader.verifyAll());
  }
  EXPECT_GT(engine_test::fileSize(engine_test::fixture(L"signed.exe")), plain + 512);
}

TEST(CarriedPatch, NothingFoundInAnImageWithoutData) {
  vxwinio::Win32ByteSource stub(vxtest::besideTestProgram(L"engine_carrier_stub.exe").wstring());
  EXPECT_FALSE(findCarriedPatch(stub).has_value());
  vxwinio::Win32ByteSource patch(engine_test::fixture(L"payload.bin"));
  EXPECT_FALSE(findCarriedPatch(patch).has_value());
}

}  // namespace
