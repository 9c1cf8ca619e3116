/*
 * Builds the folder trees the tests write out and compare with. The new release is made by editing
 * a fresh copy of the old one, so whatever is not touched there stays equal in both. The trees are
 * built anew on each call and must come out the same, since tests write one and compare with
 * another.
 */
#include "patchengine/tests/releases.h"

#include <windows.h>

#include "tests/support/noise.h"

namespace engine_test {

using vxtest::noise;

const char* const kLargeFile = "data/map01.dat";
// The literal is split because a hex escape runs on through following hex digits: the "e" of "es"
// would otherwise become part of \xA9.
const char* const kAccentedFile =
    "donn\xC3\xA9"
    "es/carte_\xC3\xA9t\xC3\xA9.dat";  // données/carte_été.dat
const char* const kDeepFile =
    "deep/a-folder-name-of-forty-characters-01/a-folder-name-of-forty-characters-02/level.bin";

namespace {

// Changes single bytes far apart, starting half a stride in: 300 KiB with a stride of 4096 gives
// 75 changed bytes, the first at offset 2048.
void changeEvery(std::string& bytes, size_t stride, char delta) {
  for (size_t i = stride / 2; i < bytes.size(); i += stride) bytes[i] = char(bytes[i] + delta);
}

}  // namespace

std::wstring widen(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  // UTF-8 never has fewer bytes than UTF-16 has units, so the buffer suffices and is then cut to
  // the true length.
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), int(wide.size())));
  return wide;
}

vxtest::Tree oldRelease() {
  return vxtest::withParents({
      {"vxsim.dll", noise(300 << 10, 1)},
      {kLargeFile, noise(3 << 20, 2)},
      {"data/removed.txt", std::string(5000, 'r')},
      {"relnotes.txt", std::string(2000, 'o')},
      {kAccentedFile, noise(40 << 10, 3)},
      {kDeepFile, noise(20 << 10, 4)},
      {"unchanged.bin", noise(10 << 10, 5)},
      {"old-empty-folder", vxtest::folderNode()},
  });
}

vxtest::Tree newRelease() {
  vxtest::Tree tree = oldRelease();
  changeEvery(tree["vxsim.dll"].content, 4096, 1);
  changeEvery(tree[kLargeFile].content, 65536, 3);
  tree[kLargeFile].content.resize((3 << 20) + 12345, 9);
  tree.erase("data/removed.txt");
  tree["data/added.bin"] = noise(70 << 10, 6);
  tree["relnotes.txt"] = std::string(2100, 'n');
  changeEvery(tree[kAccentedFile].content, 1000, 7);
  changeEvery(tree[kDeepFile].content, 500, 11);
  tree.erase("old-empty-folder");
  tree["saves"] = vxtest::folderNode();
  return tree;
}

}  // namespace engine_test
