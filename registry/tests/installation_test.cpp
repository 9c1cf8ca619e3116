// The installation locator against Wine's real registry and file system, one set-up per row.
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "registry/installation.h"
#include "registry/tests/registry_fixture.h"

namespace {

// One value to store in the product key. The data is stored byte for byte, so a row brings its own
// terminator or leaves it off on purpose.
struct StoredValueSetUp {
  const char* name;
  DWORD type;
  std::string data;
};

// One row: what the registry and the disk hold before the call, then the result and the record
// expected from LocateInstallation.
struct LocateCase {
  const char* label;
  bool productKey;
  std::vector<StoredValueSetUp> values;
  // Makes KEY\1.0. LocateInstallation fails on a product key without any subkey, even when the
  // executable is there.
  bool versionSubkey;
  const char* appPathsEntry;   // null: no App Paths entry
  std::string appPathsTarget;  // its default value
  // Parents come before their children: the folders are made in this order and removed in reverse.
  std::vector<const char*> folders;
  std::vector<const char*> files;
  int located;
  // Stays at the -1 from SetUp when no product key is found. Later failures leave it at 0, since
  // the index is set before the values are read.
  int productIndex;
  // What each field should hold, followed by zero bytes; an empty text means left all zero.
  const char* productKeyPath;
  // A std::string rather than a char pointer, because the row with the number expects a zero byte
  // inside the text.
  std::string ftpValue;
  std::string exeValue;
  // Null means that the field is not compared.
  const char* exePath;
  const char* gameFolder;
};

// The text with its terminator, as a string is normally stored: Text("TAG7") is 5 bytes.
std::string Text(const char* text) { return std::string(text, strlen(text) + 1); }

// MAX_PATH is 260, just what one read accepts. Stored bare, the text fits and the field's 261st
// byte, still zero from SetUp, ends it. One byte more, be it a letter or a terminator, makes the
// read fail and the default is taken.
const std::string LONG_TEXT(MAX_PATH, 'L');
// Lies in memory lowest byte first, as 42 20 41 00, which reads as "B A" and a zero byte. The
// locator does not ask for a value's type, so these four bytes end up in ftpValue.
const DWORD DWORD_DATA = 0x00412042;

const char KEY[] = "SOFTWARE\\Quorvane\\Vantorix";
const char GAME_EXE[] = "C:\\Games\\Vantorix\\game.exe";
const std::vector<const char*> GAME_FOLDERS = {"C:\\Games", "C:\\Games\\Vantorix"};
const std::vector<const char*> GAME_FILES = {GAME_EXE};
const std::vector<StoredValueSetUp> NAMED_VALUES = {{"FTP", REG_SZ, Text("TAG7")},
                                                    {"EXE", REG_SZ, Text("Vantorix_exe")}};

// clang-format off
const LocateCase LOCATE_CASES[] = {
    {"no product key", false, {}, false, "VX_exe", GAME_EXE, GAME_FOLDERS, GAME_FILES,
     0, -1, "", "", "", "", ""},
    {"values as stored", true, NAMED_VALUES, true, "Vantorix_exe", GAME_EXE, GAME_FOLDERS,
     GAME_FILES, 1, 0, KEY, "TAG7", "Vantorix_exe", GAME_EXE, "C:\\Games\\Vantorix"},
    {"values missing take the defaults", true, {}, true, "VX_exe", GAME_EXE, GAME_FOLDERS,
     GAME_FILES, 1, 0, KEY, "NYYHNF51", "VX_exe", GAME_EXE, "C:\\Games\\Vantorix"},
    {"260 bytes without terminator", true, {{"FTP", REG_SZ, LONG_TEXT}}, true, "VX_exe",
     GAME_EXE, GAME_FOLDERS, GAME_FILES, 1, 0, KEY, LONG_TEXT, "VX_exe", GAME_EXE,
     "C:\\Games\\Vantorix"},
    {"longer than 260 bytes takes the default", true,
     {{"FTP", REG_SZ, LONG_TEXT + 'x'}, {"EXE", REG_SZ, Text(LONG_TEXT.c_str())}}, true,
     "VX_exe", GAME_EXE, GAME_FOLDERS, GAME_FILES, 1, 0, KEY, "NYYHNF51", "VX_exe", GAME_EXE,
     "C:\\Games\\Vantorix"},
    {"a number taken byte for byte", true,
     {{"FTP", REG_DWORD, std::string(reinterpret_cast<const char*>(&DWORD_DATA), 4)}}, true,
     "VX_exe", GAME_EXE, GAME_FOLDERS, GAME_FILES, 1, 0, KEY, std::string("B A\0", 4), "VX_exe",
     GAME_EXE, "C:\\Games\\Vantorix"},
    {"no version subkey", true, NAMED_VALUES, false, "Vantorix_exe", GAME_EXE, GAME_FOLDERS,
     GAME_FILES, 0, 0, KEY, "TAG7", "Vantorix_exe", GAME_EXE, ""},
    {"no App Paths entry", true, NAMED_VALUES, true, nullptr, "", GAME_FOLDERS, GAME_FILES, 0, 0,
     KEY, "TAG7", "Vantorix_exe", "", ""},
    {"App Paths path longer than 260 bytes", true, {}, true, "VX_exe", Text(LONG_TEXT.c_str()),
     GAME_FOLDERS, GAME_FILES, 0, 0, KEY, "NYYHNF51", "VX_exe", nullptr, ""},
    {"executable missing", true, {}, true, "VX_exe", GAME_EXE, GAME_FOLDERS, {}, 0, 0, KEY,
     "NYYHNF51", "VX_exe", GAME_EXE, ""},
    {"App Paths naming a folder", true, {}, true, "VX_exe", "C:\\Games\\Vantorix", GAME_FOLDERS,
     {}, 1, 0, KEY, "NYYHNF51", "VX_exe", "C:\\Games\\Vantorix", "C:\\Games"},
    {"drive root keeps its backslash", true, {}, true, "VX_exe", "C:\\game.exe", {},
     {"C:\\game.exe"}, 1, 0, KEY, "NYYHNF51", "VX_exe", "C:\\game.exe", "C:\\"},
    {"leading backslash only gives an empty folder", true, {}, true, "VX_exe", "\\x.exe", {},
     {"C:\\x.exe"}, 1, 0, KEY, "NYYHNF51", "VX_exe", "\\x.exe", ""},
    {"a bare name is not located", true, {}, true, "VX_exe", "game.exe", {}, {"C:\\game.exe"}, 0,
     0, KEY, "NYYHNF51", "VX_exe", "game.exe", "game.exe"},
};
// clang-format on

class LocateInstallationTest : public ::testing::TestWithParam<LocateCase> {
 protected:
  void SetUp() override {
    // Relative paths and a leading backslash resolve on drive C:, where the files are made.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    // The record is a global that the previous row has filled. ExpectField compares whole fields,
    // so old bytes behind a shorter text would fail the next row.
    memset(&InstallInfo, 0, sizeof InstallInfo);
    // Zero is a valid product, so -1 marks an index that was never set.
    InstallInfo.productIndex = -1;
  }
  void TearDown() override {
    RemoveKeyTree("SOFTWARE\\Quorvane");
    const LocateCase& row = GetParam();
    if (row.appPathsEntry != nullptr) RemoveKeyTree(AppPathsKey(row.appPathsEntry));
    // Files go before folders, and folders from the innermost outwards, because RemoveDirectoryA
    // only removes an empty folder.
    for (const char* file : row.files) RemoveFileOrFolder(file);
    for (auto folder = row.folders.rbegin(); folder != row.folders.rend(); ++folder) {
      RemoveFileOrFolder(*folder);
    }
  }
};

// Compares all 261 bytes, so stray bytes behind the terminator fail as well. Taking the array by
// reference keeps its size; a pointer would make sizeof give the size of the pointer.
void ExpectField(const char* fieldName, const char (&field)[MAX_PATH + 1], const std::string& expected) {
  EXPECT_EQ(std::string(field, sizeof field), PaddedField(expected)) << fieldName;
}

// Sets up the row, calls LocateInstallation once and checks its result, its handles and each
// field. The fields are checked on failing rows too, because the record keeps what was read before
// the step that failed.
TEST_P(LocateInstallationTest, FillsTheRecordOrFails) {
  const LocateCase& row = GetParam();
  if (row.productKey) {
    MakeKey(KEY);
    for (const StoredValueSetUp& value : row.values) SetValue(KEY, value.name, value.type, value.data);
    if (row.versionSubkey) MakeKey(std::string(KEY) + "\\1.0");
  }
  if (row.appPathsEntry != nullptr) {
    // The empty name is the key's default value, the one RegQueryValueA reads. SetValue also
    // creates the App Paths key itself.
    SetValue(AppPathsKey(row.appPathsEntry), "", REG_SZ, row.appPathsTarget + '\0');
  }
  for (const char* folder : row.folders) MakeFolder(folder);
  for (const char* file : row.files) MakeFile(file);

  // Counted after the set-up, so that a difference can only come from LocateInstallation.
  int handlesBefore = OpenHandleCount();
  EXPECT_EQ(LocateInstallation(), row.located);
  EXPECT_EQ(OpenHandleCount(), handlesBefore) << "a handle was left open";

  EXPECT_EQ(InstallInfo.productIndex, row.productIndex);
  ExpectField("productKeyPath", InstallInfo.productKeyPath, row.productKeyPath);
  ExpectField("ftpValue", InstallInfo.ftpValue, row.ftpValue);
  ExpectField("exeValue", InstallInfo.exeValue, row.exeValue);
  // A failed App Paths read may leave anything in the field.
  if (row.exePath != nullptr) ExpectField("exePath", InstallInfo.exePath, row.exePath);
  // gameFolder is cut from a copy of exePath, so bytes of that copy may follow its terminator.
  EXPECT_STREQ(InstallInfo.gameFolder, row.gameFolder);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocateInstallationTest, ::testing::ValuesIn(LOCATE_CASES),
                         [](const ::testing::TestParamInfo<LocateCase>& info) {
                           // Test names must be unique within the suite, so two labels may not
                           // differ only in characters that become '_'.
                           return TestNameFrom(info.param.label);
                         });

// A product key that cannot be opened with full access (here DELETE is denied) counts as absent.
TEST(FindProductKeyTest, AKeyWithoutWriteAccessIsNotFound) {
  MakeKey(KEY);
  // FindProductKey asks for KEY_ALL_ACCESS, which includes DELETE, so the one denied right makes
  // the whole open fail.
  LockKey(KEY);
  InstallInfo.productIndex = -1;
  EXPECT_EQ(FindProductKey(), 0);
  EXPECT_EQ(InstallInfo.productIndex, -1);
  // Must come before the removal: a key that refuses DELETE would stay behind and upset the tests
  // after this one.
  UnlockKey(KEY);
  RemoveKeyTree("SOFTWARE\\Quorvane");
}

TEST(FindProductKeyTest, AnOpenableKeySetsTheIndex) {
  MakeKey(KEY);
  // Without this the check for 0 below could pass on an index that was never written.
  InstallInfo.productIndex = -1;
  EXPECT_EQ(FindProductKey(), 1);
  EXPECT_EQ(InstallInfo.productIndex, 0);
  RemoveKeyTree("SOFTWARE\\Quorvane");
}

}  // namespace
