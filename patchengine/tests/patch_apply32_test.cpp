// PatchApply32 called as the launcher calls it: the DLL loaded, ordinal 1, the launcher's command
// line, a callback that records and answers; real folders in the prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>

#include "patchengine/tests/engine_test_files.h"
#include "patchengine/tests/releases.h"
#include "patchengine/tests/recording_callback.h"
#include "patchengine/tests/update_exe.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_program.h"

namespace {

using namespace engine_test;
using namespace vxtest;

// Results the tests expect from the engine: kAborted once the callback has answered null, kCorrupt
// for a damaged patch when the callback lets the run go on, kFileInUse for a file another handle
// keeps locked, kIoError for a missing update file or game folder, kBadArguments for a wrong
// command line or a null callback.
constexpr DWORD kAborted = 0x8001;
constexpr DWORD kCorrupt = 0x8101;
constexpr DWORD kFileInUse = 0x8103;
constexpr DWORD kIoError = 0x8106;
constexpr DWORD kBadArguments = 0x8110;

// The name the launcher gets for a patch path: backslashes, OEM code page.
std::string launcherName(const std::string& utf8) {
  std::wstring wide = widen(utf8);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  // Leaves room for two bytes per character, as a double-byte code page needs. The input length is
  // given explicitly, so no terminator is written and the returned count is the exact size to
  // shrink to.
  std::string oem(wide.size() * 2 + 1, '\0');
  oem.resize(
      WideCharToMultiByte(CP_OEMCP, 0, wide.data(), int(wide.size()), oem.data(), int(oem.size()), "?", nullptr));
  return oem;
}

// The files the standard update makes anew, as the launcher is told their names.
std::vector<std::string> changedFileNames() {
  std::vector<std::string> names;
  Tree before = oldRelease(), after = newRelease();
  for (const auto& [path, node] : after) {
    auto old = before.find(path);
    // Takes files that are new or whose node differs, and leaves out folders and removed files.
    // For the two releases that makes six names: vxsim.dll, relnotes.txt, data\added.bin, the
    // large, the accented and the deep file.
    if (!node.folder && (old == before.end() || !(old->second == node))) names.push_back(launcherName(path));
  }
  // Sorted because the tests do not fix the order in which the engine handles the files; what is
  // compared with this list must be sorted too.
  std::sort(names.begin(), names.end());
  return names;
}

// The game folder lies deep enough that its files' full paths pass 260 characters, with a blank
// in its name; its own path stays short enough for the launcher's 520-byte command line.
std::wstring gameFolderIn(const vxtest::TempFolder& folder, const Tree& tree) {
  // Each round of the loop adds 21 characters and the last part 14. A temporary path of 50
  // characters grows to 218 and ends at 232; with the 88 characters of kDeepFile that makes 320.
  // Even the shortest outcome, 200 + 14 + 88 = 302, passes the check for more than 300 in the
  // first test.
  std::wstring game = folder.path();
  while (game.size() < 200) game += L"\\games-and-more-games";
  game += L"\\Vantorix Game";
  writeTree(game, tree);
  return game;
}

// A macro rather than a function, so that a failure is reported at the line of the test that used
// it. The folder is read once, and the difference is worked out only when the trees are unequal.
#define EXPECT_TREE(expected, folder)                                              \
  do {                                                                             \
    Tree actual_ = readTree(folder);                                               \
    EXPECT_TRUE((expected) == actual_) << describeDifference((expected), actual_); \
  } while (0)

TEST(PatchApply32, UpdatesTheFolderAndTellsTheLauncherFileByFile) {
  vxtest::TempFolder temp;
  std::wstring game = gameFolderIn(temp, oldRelease());
  Recorder recorder;
  ASSERT_GT(game.size() + std::string(kDeepFile).size(), 300u);
  ASSERT_EQ(runEngine(standardUpdateExe(), game), 0u);
  EXPECT_TREE(newRelease(), game);

  const auto& calls = recorder.calls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().id, 22u);
  // A clean run reports no error text (4), no missing or damaged patch (13, 14), and neither of
  // the other two text calls (1, 2).
  EXPECT_EQ(recorder.count(4) + recorder.count(1) + recorder.count(2) + recorder.count(13) + recorder.count(14), 0u);

  std::vector<std::string> names = recorder.texts(7);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, changedFileNames());
  ASSERT_EQ(recorder.count(6), 1u);
  auto count = std::find_if(calls.begin(), calls.end(), [](const Call& c) { return c.id == 6; });
  EXPECT_EQ(count->value, names.size());

  // After the count, each file: its name, a rising progress that ends complete, then done.
  auto at = count + 1;
  for (size_t file = 0; file < names.size(); ++file) {
    // These have to be ASSERTs: going on after a failure would dereference the end iterator or
    // lose step with the sequence.
    ASSERT_NE(at, calls.end());
    ASSERT_EQ(at->id, 7u);
    const std::string name = at->text;
    unsigned last = 0, progressCalls = 0;
    // Swallows the run of progress calls and stops at the first call with another identifier,
    // which must then be 8. A file without any progress leaves last at 0 and fails the check for
    // 32768.
    for (++at; at != calls.end() && at->id == 5; ++at, ++progressCalls) {
      EXPECT_GE(at->value, last) << name;
      last = at->value;
    }
    EXPECT_EQ(last, 32768u) << name;
    // The limit holds whatever the size of the file, so the one of more than 3 MiB may not cause
    // more calls than a small one.
    EXPECT_LE(progressCalls, 257u) << name;
    ASSERT_NE(at, calls.end());
    EXPECT_EQ(at->id, 8u) << name;
    ++at;
  }
  // Nothing may follow the last file's 8, so identifier 22 and other calls outside the files have
  // their place before the count.
  EXPECT_EQ(at, calls.end());
}

TEST(PatchApply32, ASecondRunChangesNothingAndSucceeds) {
  vxtest::TempFolder temp;
  std::wstring game = gameFolderIn(temp, oldRelease());
  {
    Recorder first;
    ASSERT_EQ(runEngine(standardUpdateExe(), game), 0u);
  }
  Recorder second;
  EXPECT_EQ(runEngine(standardUpdateExe(), game), 0u);
  EXPECT_TREE(newRelease(), game);
  // No file is named and no progress told, so the engine has found the folder up to date instead
  // of writing the same content again.
  EXPECT_EQ(second.count(7), 0u);
  EXPECT_EQ(second.count(5), 0u);
  EXPECT_EQ(second.count(4), 0u);
}

TEST(PatchApply32, AppliesFromASignedUpdateProgram) {
  vxtest::TempFolder temp;
  std::wstring game = gameFolderIn(temp, oldRelease());
  Recorder recorder;
  EXPECT_EQ(runEngine(fixture(L"signed.exe"), game), 0u);
  EXPECT_TREE(newRelease(), game);
}

// Damaged update programs: the launcher hears 13 or 14, answers null as it does, and the folder
// stays untouched.
TEST(PatchApply32, RefusesDamagedDataBeforeTouchingAnything) {
  const std::string good = readFile(standardUpdateExe());
  const std::string signedExe = readFile(fixture(L"signed.exe"));
  // The patch starts right behind the stub program, so the stub's size is the offset of the
  // patch's first byte in the update program.
  const size_t image = readFile(vxtest::besideTestProgram(L"engine_carrier_stub.exe").wstring()).size();

  // Takes the bytes by value, so the original stays intact for the next case. XOR with 0x20
  // changes the byte whatever it held, and at() throws if an offset lies outside the data.
  auto flipped = [](std::string bytes, size_t at) {
    bytes.at(at) ^= 0x20;
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    DWORD identifier;
  };
  // Identifier 13 is expected when nothing follows the image or the file does not begin with an
  // executable, 14 when there is data behind the image but it is not the intact patch.
  const Case cases[] = {
      {"nothing behind the image", good.substr(0, image), 13},
      {"no executable at all", good.substr(image), 13},
      {"the patch's first byte changed", flipped(good, image), 14},
      {"a byte of the header changed", flipped(good, image + 20), 14},
      {"a byte in the middle changed", flipped(good, image + (good.size() - image) / 2), 14},
      {"the last byte changed", flipped(good, good.size() - 1), 14},
      {"the patch cut short", good.substr(0, good.size() - 100), 14},
      {"something else behind the image",
       [&] {
         auto b = good;
         std::fill(b.begin() + image, b.end(), 0x5A);
         return b;
       }(),
       14},
      {"a signed program whose patch changed afterwards", flipped(signedExe, image + 1000), 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vxtest::TempFolder temp;
    std::wstring game = gameFolderIn(temp, oldRelease());
    std::wstring exe = temp / L"update.exe";
    writeFile(exe, c.bytes);
    Recorder recorder;
    // The result is kAborted and not kCorrupt because the Recorder's default stopWhen answers null
    // to 13 and 14.
    EXPECT_EQ(runEngine(exe, game), kAborted);
    EXPECT_EQ(recorder.count(c.identifier), 1u);
    EXPECT_EQ(recorder.count(7), 0u);
    EXPECT_TREE(oldRelease(), game);
  }
  // A launcher that does not stop on 13/14 gets the applier's own result.
  vxtest::TempFolder temp;
  std::wstring game = gameFolderIn(temp, oldRelease());
  std::wstring exe = temp / L"update.exe";
  writeFile(exe, flipped(good, good.size() - 1));
  Recorder recorder;
  // With an empty stopWhen the Recorder does not answer null at all, so the run ends with the
  // engine's own verdict.
  recorder.stopWhen = nullptr;
  EXPECT_EQ(runEngine(exe, game), kCorrupt);
  EXPECT_TREE(oldRelease(), game);
}

// The launcher answers null from some call on (Cancel): everything is undone, nothing left behind.
TEST(PatchApply32, ACancelAnywhereLeavesTheFolderAsItWas) {
  const std::string large = launcherName(kLargeFile);
  struct Case {
    const char* name;
    std::function<bool(const Call&, const std::vector<Call>&)> stop;
  };
  const Case cases[] = {
      {"while the patch is checked", [](const Call& c, auto&) { return c.id == 9 && c.value > 0; }},
      {"at the file count", [](const Call& c, auto&) { return c.id == 6; }},
      {"at the first file", [](const Call& c, auto&) { return c.id == 7; }},
      {"half-way through the large file",
       [&](const Call& c, const std::vector<Call>& calls) {
         // 16384 is half of the complete progress, 32768. Progress calls carry no name, so the
         // search goes backwards to the latest 7, which names the file being worked on.
         if (c.id != 5 || c.value < 16384) return false;
         auto name = std::find_if(calls.rbegin(), calls.rend(), [](const Call& k) { return k.id == 7; });
         return name != calls.rend() && name->text == large;
       }},
      {"when the last file is done",
       [&](const Call& c, const std::vector<Call>& calls) {
         // The current call is already in the list when the condition is asked, so the count
         // reaches six exactly at the last file's 8, when every new file has been made but the run
         // has not yet returned.
         return c.id == 8 && std::count_if(calls.begin(), calls.end(), [](const Call& k) { return k.id == 8; }) ==
                                 std::ptrdiff_t(changedFileNames().size());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vxtest::TempFolder temp;
    std::wstring game = gameFolderIn(temp, oldRelease());
    Recorder recorder;
    recorder.stopWhen = [&](const Call& call) { return c.stop(call, recorder.calls); };
    EXPECT_EQ(runEngine(standardUpdateExe(), game), kAborted);
    // Shows that the condition really came true and the abort was the one asked for.
    EXPECT_TRUE(recorder.stopped);
    EXPECT_TREE(oldRelease(), game);
  }
}

TEST(PatchApply32, RefusesAnythingButTheLaunchersCommandLine) {
  vxtest::TempFolder temp;
  std::wstring game = gameFolderIn(temp, oldRelease());
  std::string good = engineCommandLine(standardUpdateExe(), game);
  // An empty line, the last character missing, a blank too many at the end, other text in place of
  // the first four characters, and only the first three characters.
  const std::string cases[] = {
      "", good.substr(0, good.size() - 1), good + " ", "/z \"\"" + good.substr(4), good.substr(0, 3),
  };
  for (const std::string& line : cases) {
    Recorder recorder;
    EXPECT_EQ(callEngine(line.c_str(), &Recorder::callback), kBadArguments) << line;
    EXPECT_EQ(recorder.count(4), 1u) << line;
    // The error text is the sole call: the arguments are refused before even the opening 22 is
    // sent.
    EXPECT_EQ(recorder.calls.size(), 1u) << line;
  }
  {
    Recorder recorder;
    EXPECT_EQ(callEngine(nullptr, &Recorder::callback), kBadArguments);
  }
  EXPECT_EQ(callEngine(good.c_str(), nullptr), kBadArguments);
  EXPECT_TREE(oldRelease(), game);
}

TEST(PatchApply32, AMissingUpdateFileOrGameFolderIsAnError) {
  vxtest::TempFolder temp;
  std::wstring game = gameFolderIn(temp, oldRelease());
  struct Case {
    const char* name;
    std::wstring updateExe, folder;
  };
  const Case cases[] = {
      {"no update file", temp / L"no-such-update.exe", game},
      {"no game folder", standardUpdateExe(), temp / L"no-such-game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    EXPECT_EQ(runEngine(c.updateExe, c.folder), kIoError);
    EXPECT_EQ(recorder.count(4), 1u);
    EXPECT_EQ(recorder.count(7), 0u);
  }
  // The failed run must not have created the game folder it was pointed at.
  EXPECT_EQ(GetFileAttributesW((temp / L"no-such-game").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TREE(oldRelease(), game);
}

TEST(PatchApply32, AFileHeldOpenByAnotherProgramFailsTheRunAndUndoesIt) {
  // Covers a small and a large file that get new content and one that is to be deleted, as a lock
  // can stop either kind of change.
  for (const char* path : {"vxsim.dll", kLargeFile, "data/removed.txt"}) {
    SCOPED_TRACE(path);
    vxtest::TempFolder temp;
    std::wstring game = gameFolderIn(temp, oldRelease());
    std::wstring full = game + L"\\" + widen(path);
    std::replace(full.begin(), full.end(), L'/', L'\\');
    // Share mode 0 keeps every other open of the file from succeeding while this handle lives.
    HANDLE lock = CreateFileW(full.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    Recorder recorder;
    EXPECT_EQ(runEngine(standardUpdateExe(), game), kFileInUse);
    // The lock must go before the tree is compared, since reading the folder has to open this file
    // too.
    CloseHandle(lock);
    ASSERT_EQ(recorder.count(4), 1u);
    // The error text holds the path with forward slashes, as the patch spells it, unlike the names
    // sent with identifier 7.
    EXPECT_NE(recorder.texts(4)[0].find(path), std::string::npos) << recorder.texts(4)[0];
    EXPECT_TREE(oldRelease(), game);
  }
}

}  // namespace
