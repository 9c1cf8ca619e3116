// Long tier (VX_LONG=1): patchkit.exe under Wine builds a patch from a 1 GiB file pair of game-like
// content (noise, edited in places, grown at the end) and applies it; the applied file is the new
// one. Prints the build's wall time for the record.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "patchkit_exe.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uint64_t kSize = uint64_t(1) << 30;
constexpr size_t kBlock = size_t(1) << 20;

// Block i of the old file: its own noise, the same on every call.
void oldBlock(uint64_t i, std::vector<char>& block) {
  uint64_t x = 0x9E3779B97F4A7C15ull * (i + 1);
  for (size_t k = 0; k < block.size(); k += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    std::memcpy(&block[k], &x, 8);
  }
}

// The new file: every 97th block rewritten at its middle, a run inserted every 211th, 4 MiB more at
// the end, as a game's asset archive changes between releases.
void writeFiles(const std::wstring& oldFile, const std::wstring& newFile) {
  std::ofstream old(oldFile.c_str(), std::ios::binary), now(newFile.c_str(), std::ios::binary);
  std::vector<char> block(kBlock);
  for (uint64_t i = 0; i < kSize / kBlock; ++i) {
    oldBlock(i, block);
    old.write(block.data(), std::streamsize(block.size()));
    if (i % 97 == 0) std::memset(&block[kBlock / 2], int(i & 0xff), 4096);
    now.write(block.data(), std::streamsize(block.size()));
    if (i % 211 == 0) now.write(block.data() + 1000, 777);
  }
  for (uint64_t i = 0; i < 4; ++i) {
    oldBlock(kSize + i, block);
    now.write(block.data(), std::streamsize(block.size()));
  }
  if (!old || !now) throw std::runtime_error("writing the test files failed (disk full?)");
}

void expectExit(const vxtest::ExeRun& run, const char* what) {
  std::printf("%s: exit %lu, %.1f s\n", what, static_cast<unsigned long>(run.exitCode), run.seconds);
  if (run.exitCode != 0) throw std::runtime_error(std::string(what) + " failed");
}

}  // namespace

int main() {
  if (!std::getenv("VX_LONG")) {
    std::puts("skipped: long tier only (VX_LONG=1)");
    return 77;
  }
  try {
    vxtest::TempFolder temp;
    std::wstring root = temp.path().wstring();
    for (const wchar_t* release : {L"\\v1", L"\\v2"}) CreateDirectoryW((root + release).c_str(), nullptr);
    writeFiles(root + L"\\v1\\assets.pak", root + L"\\v2\\assets.pak");
    std::wstring patch = root + L"\\update.vxp";
    expectExit(vxtest::runPatchkitExe(
                   {L"build", L"--old", root + L"\\v1", L"--new", root + L"\\v2", L"--out", patch, L"--threads", L"4"}),
               "build");
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (GetFileAttributesExW(patch.c_str(), GetFileExInfoStandard, &info))
      std::printf("patch: %lu bytes\n", static_cast<unsigned long>(info.nFileSizeLow));
    expectExit(vxtest::runPatchkitExe({L"apply", patch, root + L"\\v1"}), "apply");
    if (!vxtest::sameFiles(root + L"\\v1\\assets.pak", root + L"\\v2\\assets.pak"))
      throw std::runtime_error("the applied file differs from the new one");
    std::puts("ok: the 1 GiB file pair builds, and the patch applies");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "FAILED: %s\n", e.what());
    return 1;
  }
}
