// Long tier (VX_LONG=1): a folder whose file is a sparse 4.5 GiB, changed beyond 4 GiB, built into
// a patch and applied through the shared applier, so every size and offset on the way needs 64
// bits. Exits 77 (skipped) outside the long tier.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "patchapply/apply.h"
#include "patchapply/posix_file_system.h"
#include "patchkit/build_patch.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The cast comes before the shift because 9 << 29 does not fit in 32 bits. The sum is 4831850553
// bytes.
constexpr uint64_t kSize = (uint64_t(9) << 29) + 12345;  // 4.5 GiB and a bit

// Only the two islands are written; the rest stays a hole that reads as zeros. An offset cut to 32
// bits would put the far island at 777 instead of 4 GiB + 777, and the files would then differ.
// `tail` changes content but not size, as the far island ends well before kSize.
void makeSparse(const fs::path& path, const std::string& tail) {
  fs::create_directories(path.parent_path());
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ftruncate(fd, off_t(kSize)) != 0) throw std::runtime_error("cannot create " + path.string());
  std::string head = "an island near the start", far = "an island past 4 GiB" + tail;
  // A short write counts as a failure too, since each call must return the full length.
  bool ok = pwrite(fd, head.data(), head.size(), 1000) == ssize_t(head.size()) &&
            pwrite(fd, far.data(), far.size(), off_t((uint64_t(4) << 30) + 777)) == ssize_t(far.size());
  close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main() {
  if (!std::getenv("VX_LONG")) {
    std::puts("skipped: long tier only (VX_LONG=1)");
    return 77;
  }
  try {
    vxtest::TempFolder temp;
    makeSparse(temp / "old/data/huge.bin", "");
    // Differs from the old file in 13 bytes only, all beyond 4 GiB, where the old file has zeros.
    makeSparse(temp / "new/data/huge.bin", ", and changed");
    // A third copy, equal to the old one, takes the patch, so the folders it was built from stay
    // as they were.
    makeSparse(temp / "target/data/huge.bin", "");
    vxbuild::BuildOptions options;
    options.oldFolders = {temp / "old"};
    options.newFolder = temp / "new";
    options.out = temp / "update.vxp";
    vxbuild::buildPatch(options);

    vxpatch::FileByteSource patch(temp / "update.vxp");
    vxapply::PosixFileSystem target((temp / "target").string());
    vxapply::ApplyObserver quiet;
    vxapply::ApplyResult result = vxapply::applyPatch(patch, 0, target, quiet);
    if (!result.ok()) throw std::runtime_error("apply failed: " + result.message);
    if (!vxtest::sameFiles(temp / "target/data/huge.bin", temp / "new/data/huge.bin"))
      throw std::runtime_error("the applied file differs from the new one");
    std::printf("ok: %llu-byte file, patch of %llu bytes\n", static_cast<unsigned long long>(kSize),
                static_cast<unsigned long long>(fs::file_size(temp / "update.vxp")));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "FAILED: %s\n", e.what());
    return 1;
  }
}
