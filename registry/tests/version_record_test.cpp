// The version record rewrite against Wine's real registry, and the version subkey's name.
#include <math.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "registry/installation.h"
#include "registry/version_record.h"
#include "registry/tests/registry_fixture.h"

namespace {

const std::string KEY = TEST_PRODUCT_KEY;
const char GAME_EXE[] = "C:\\game.exe";
// Longer than the room a subkey name has below KEY\1.0 (its path would pass 259 characters).
const std::string TOO_LONG_NAME(240, 'n');

struct RewriteCase {
  const char* label;
  std::function<void()> arrange;  // the product key as the patch found it
  std::function<void()> act;      // between locating and rewriting
  int written;
  // The product key afterwards: its values (all "FTP"/"EXE" as REG_SZ of 261 bytes) and subkeys.
  // No subkeys at all means the key must be gone.
  std::vector<std::pair<const char*, const char*>> values;
  std::vector<std::string> subkeys;
  std::vector<std::string> locked;  // keys LockKey was applied to
};

void ArrangeCrowdedKey() {
  SetString(KEY, "FTP", "TAG7");
  SetString(KEY, "EXE", "VX_exe");
  SetString(KEY, "", "default value");
  SetValue(KEY, "Installed", REG_DWORD, std::string("\1\0\0\0", 4));
  SetString(KEY, "Path", "C:\\");
  MakeKey(KEY + "\\1.0");
  SetString(KEY + "\\1.5", "Note", "old");
  MakeKey(KEY + "\\1.5\\Parts\\Deeper");
  MakeKey(KEY + "\\1.5\\Parts\\Other");
  MakeKey(KEY + "\\1.86\\Extra");
}

// clang-format off
const RewriteCase REWRITE_CASES[] = {
    {"only the record remains", ArrangeCrowdedKey, [] {}, 1,
     {{"EXE", "VX_exe"}, {"FTP", "TAG7"}}, {"1.87"}, {}},
    {"a missing FTP is stored with its default",
     [] {
       SetString(KEY, "EXE", "VX_exe");
       MakeKey(KEY + "\\1.0");
     },
     [] {}, 1, {{"EXE", "VX_exe"}, {"FTP", "NYYHNF51"}}, {"1.87"}, {}},
    {"an earlier 1.87 is emptied",
     [] {
       SetString(KEY, "FTP", "TAG7");
       SetString(KEY + "\\1.87", "Left", "behind");
       MakeKey(KEY + "\\1.87\\Inner\\Most");
     },
     [] {}, 1, {{"EXE", "VX_exe"}, {"FTP", "TAG7"}}, {"1.87"}, {}},
    // Value names are the same in any case, so "ftp" is the record's FTP and must not be cleared.
    {"names in another case are the record's own",
     [] {
       SetString(KEY, "ftp", "lower");
       SetString(KEY, "Exe", "VX_exe");
       MakeKey(KEY + "\\1.0");
     },
     [] {}, 1, {{"Exe", "VX_exe"}, {"ftp", "lower"}}, {"1.87"}, {}},
    {"a key gone before the rewrite stays gone",
     [] { MakeKey(KEY + "\\1.0"); }, [] { RemoveKeyTree(KEY); }, 0, {}, {}, {}},
    {"a subtree that refuses deletion leaves a valid record",
     [] {
       ArrangeCrowdedKey();
       MakeKey(KEY + "\\1.0\\Locked");
       LockKey(KEY + "\\1.0\\Locked");
     },
     [] {}, 0, {{"EXE", "VX_exe"}, {"FTP", "TAG7"}}, {"1.0", "1.87"}, {KEY + "\\1.0\\Locked"}},
    {"a subkey name too long to reach leaves a valid record",
     [] {
       ArrangeCrowdedKey();
       MakeKey(KEY + "\\1.0");
       MakeSubkey(KEY + "\\1.0", TOO_LONG_NAME);
     },
     [] {}, 0, {{"EXE", "VX_exe"}, {"FTP", "TAG7"}}, {"1.0", "1.87"}, {}},
};
// clang-format on

class WriteVersionRecordTest : public ::testing::TestWithParam<RewriteCase> {
 protected:
  void SetUp() override {
    memset(&InstallInfo, 0, sizeof InstallInfo);
    SetString(AppPathsKey("VX_exe"), "", GAME_EXE);
    MakeFile(GAME_EXE);
  }
  void TearDown() override {
    for (const std::string& key : GetParam().locked) UnlockKey(key);
    RemoveKeyTree("SOFTWARE\\Quorvane");
    RemoveKeyTree(AppPathsKey("VX_exe"));
    RemoveFileOrFolder(GAME_EXE);
  }
};

TEST_P(WriteVersionRecordTest, RebuildsTheProductKey) {
  const RewriteCase& row = GetParam();
  row.arrange();
  ASSERT_EQ(LocateInstallation(), 1);
  row.act();

  int handlesBefore = OpenHandleCount();
  EXPECT_EQ(WriteVersionRecord(), row.written);
  EXPECT_EQ(OpenHandleCount(), handlesBefore) << "a handle was left open";

  if (row.subkeys.empty()) {
    EXPECT_FALSE(KeyExists(KEY));
    return;
  }
  EXPECT_EQ(ReadSubkeys(KEY), row.subkeys);
  std::vector<StoredValue> values = ReadValues(KEY);
  ASSERT_EQ(values.size(), row.values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].name, row.values[i].first);
    EXPECT_EQ(values[i].type, static_cast<DWORD>(REG_SZ)) << values[i].name;
    EXPECT_EQ(values[i].data, PaddedField(row.values[i].second)) << values[i].name;
  }
  EXPECT_TRUE(ReadValues(KEY + "\\1.87").empty());
  EXPECT_TRUE(ReadSubkeys(KEY + "\\1.87").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteVersionRecordTest, ::testing::ValuesIn(REWRITE_CASES),
                         [](const ::testing::TestParamInfo<RewriteCase>& info) {
                           return TestNameFrom(info.param.label);
                         });

// Removal that cannot finish still takes what it can and still tries the key itself.
TEST(DeleteKeyTreeTest, RemovesWhatItCanAroundALockedSubkey) {
  MakeKey(KEY + "\\a\\x");
  MakeKey(KEY + "\\b\\Locked");
  MakeKey(KEY + "\\c\\y\\z");
  LockKey(KEY + "\\b\\Locked");
  EXPECT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, KEY.c_str()), 0);
  EXPECT_EQ(ReadSubkeys(KEY), std::vector<std::string>{"b"});
  EXPECT_EQ(ReadSubkeys(KEY + "\\b"), std::vector<std::string>{"Locked"});
  UnlockKey(KEY + "\\b\\Locked");
  RemoveKeyTree("SOFTWARE\\Quorvane");
}

TEST(DeleteKeyTreeTest, RemovesAWholeTree) {
  SetString(KEY, "FTP", "x");
  MakeKey(KEY + "\\a\\x\\y");
  MakeKey(KEY + "\\b");
  EXPECT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, KEY.c_str()), 1);
  EXPECT_FALSE(KeyExists(KEY));
  EXPECT_TRUE(KeyExists("SOFTWARE\\Quorvane"));
  RemoveKeyTree("SOFTWARE\\Quorvane");
}

TEST(DeleteKeyTreeTest, AMissingKeyFails) {
  EXPECT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane\\Nothing"), 0);
}

struct VersionNameCase {
  double version;
  int places;
  const char* keyPath;  // null: does not fit a path of MAX_PATH characters
};

// clang-format off
const VersionNameCase VERSION_NAME_CASES[] = {
    {1.87, 2, "K\\1.87"},
    {2.0, 1, "K\\2.0"},
    {1.0000001, 1, "K\\1.0"},
    {1.00002, 5, "K\\1.00002"},
    {0.5, 1, "K\\0.5"},
    // The scaled number passes 2^31 after nine places.
    {3.14159265358979, 9, "K\\3.141592654"},
    {1e300, 1, nullptr},
    {1e-7, 1, "K\\0.0"},
};
// clang-format on

TEST(VersionNameTest, CountsPlacesAndFormatsTheSubkeyPath) {
  for (const VersionNameCase& row : VERSION_NAME_CASES) {
    EXPECT_EQ(CountDecimalPlaces(row.version), row.places) << row.version;
    char path[MAX_PATH + 1];
    int fits = FormatVersionKeyPath(path, sizeof path, "K", row.version);
    EXPECT_EQ(fits, row.keyPath != nullptr) << row.version;
    if (fits && row.keyPath != nullptr) {
      EXPECT_STREQ(path, row.keyPath) << row.version;
    }
  }
}

// Whatever the number, the count ends and stays within the bound the comment promises.
TEST(VersionNameTest, TheCountIsBoundedForAnyNumber) {
  const double numbers[] = {1e300,        -1e300,          HUGE_VAL,      -HUGE_VAL,
                            NAN,          1e-300,          0.00001000001, 0.1234567890123456789,
                            2147483647.5, 123456.789012345};
  for (double number : numbers) {
    int places = CountDecimalPlaces(number);
    EXPECT_GE(places, 1) << number;
    EXPECT_LE(places, 16) << number;
  }
  // Fractions all the way until the scaled number passes 2^31: the bound is reached.
  EXPECT_EQ(CountDecimalPlaces(1.2345678901234e-6), 16);
}

TEST(VersionNameTest, TheBuildConstantNamesSubkey187) { EXPECT_EQ(CountDecimalPlaces(NEW_VERSION_NUMBER), 2); }

}  // namespace
