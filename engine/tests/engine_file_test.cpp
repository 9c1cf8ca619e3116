/*
 * Checks writing an engine image to a file that stays locked, and comparing an open file with an
 * image in memory. The tests work on real files in a temporary folder and use the system's sharing
 * rules to see who is kept out. One image with a zero byte near its start serves them all, so code
 * that treated it as text would stop early.
 */
#include "engine/engine_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "test_files.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"

namespace {

// The explicit length of 27 keeps the text behind the zero, which a plain C string would lose; the
// whole image is 40027 bytes.
const std::string IMAGE = std::string("MZ image\0with a zero inside", 27) + std::string(40000, 'x');

const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

}  // namespace

TEST(EngineFile, LockedFileHoldsTheImageAndKeepsOthersOut) {
  vxtest::TempFolder folder("bridge");
  std::string path = (folder / "locked.tmp").string();
  HANDLE locked = WriteLockedEngineFile(path.c_str(), Bytes(IMAGE), DWORD(IMAGE.size()));
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  EXPECT_EQ(vxtest::readFile(path), IMAGE);

  // This open shares everything, so a refusal can only come from the handle that is already held.
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_FALSE(MoveFileA(path.c_str(), (path + ".moved").c_str()));

  CloseHandle(locked);
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(EngineFile, ComparesTheWholeContent) {
  vxtest::TempFolder folder("bridge");
  std::string path = (folder / "compare.tmp").string();
  std::string changed = IMAGE;
  // Byte 30000 lies well inside the run of x, so the size stays equal and only a comparison of the
  // content finds the change.
  changed[30000] = 'y';
  struct Case {
    std::string content;
    bool equal;
  };
  const Case cases[] = {
      {IMAGE, true}, {changed, false}, {IMAGE + "z", false}, {IMAGE.substr(0, 100), false}, {"", false}};
  for (const Case& c : cases) {
    vxtest::writeFile(path, c.content);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(FileHoldsBytes(file, Bytes(IMAGE), DWORD(IMAGE.size())), c.equal) << c.content.size();
    CloseHandle(file);
  }
  DeleteFileA(path.c_str());
}

TEST(EngineFile, FailsWhenSomeoneElseHoldsTheFileForWriting) {
  vxtest::TempFolder folder("bridge");
  std::string path = (folder / "held.tmp").string();
  vxtest::writeFile(path, "");
  // The file must exist already for OPEN_EXISTING, hence the empty one written above.
  HANDLE other = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WriteLockedEngineFile(path.c_str(), Bytes(IMAGE), DWORD(IMAGE.size())), INVALID_HANDLE_VALUE);
  CloseHandle(other);
  DeleteFileA(path.c_str());
}
