// A game folder prepared by someone who may write to it but not elsewhere: links to outside, a
// link where a file belongs, a planted work folder or lock, a FIFO. Through the engine's file
// system and through the engine itself, nothing outside the folder is read, written, moved or
// deleted, and the folder ends wholly old or wholly new. Links are made on the unix side: Wine
// shows unix symbolic links where Windows has links and junctions.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "winio/win32_byte_source.h"
#include "winio/win32_file_system.h"
#include "patchformat/patch_error.h"
#include "patchengine/tests/engine_test_files.h"
#include "patchengine/tests/releases.h"
#include "patchengine/tests/recording_callback.h"
#include "tests/support/unix_side.h"
#include "patchengine/tests/update_exe.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace engine_test;
using vxapply::FsError;
using vxapply::FsFailure;
using vxapply::NodeType;
using namespace vxtest;
using vxwinio::Win32FileSystem;

// The outcome of one operation: its failure, or none when it succeeded.
struct Outcome {
  bool failed = false;
  FsFailure failure = FsFailure::Other;
};

Outcome attempt(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const FsError& e) {
    return {true, e.failure()};
  }
  return {};
}

bool isLinkOrFifo(const std::wstring& path) {
  try {
    const std::string at = unixPath(path);
    runUnixShell("test -L '" + at + "' -o -p '" + at + "'");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A tree without one path and everything below it: what a link stands for is judged apart.
Tree without(Tree tree, const std::string& path) {
  auto under = [&](const std::string& p) { return p == path || p.rfind(path + "/", 0) == 0; };
  for (auto it = tree.begin(); it != tree.end();) it = under(it->first) ? tree.erase(it) : std::next(it);
  return tree;
}

TEST(HostileFolder, NothingIsDoneThroughALinkOrASpecialFile) {
  struct Case {
    const char* name;
    std::string path;
    std::string linkTarget;  // empty: a FIFO
    std::string inside;      // a file found below the path when the link is followed
  };
  const Case cases[] = {
      {"a folder linked outside", "data", "../outside/data", "sounds.pak"},
      {"a folder linked outside by absolute path", "data", "", "sounds.pak"},  // target filled in below
      {"a file linked outside", "victim.txt", "../outside/victim.txt", ""},
      {"a link to a folder of the game", "alias", "real", "inside.txt"},
      {"a dangling link", "gone", "../outside/not-there", ""},
      {"the work folder linked outside", ".vxupdate-work", "../outside/work", "new-1"},
      {"a FIFO", "pipe", "", ""},
  };
  const Tree outsideTree = {
      {"data/sounds.pak", "outside sounds"}, {"victim.txt", "victim"}, {"work/new-1", "staged elsewhere"}};
  const Tree gameTree = {{"real/inside.txt", "inside"}, {"g.txt", "g"}};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vxtest::TempFolder temp;
    UnixRemoval cleanup(temp.path());
    const std::wstring game = temp / L"game", outside = temp / L"outside";
    writeTree(outside, outsideTree);
    writeTree(game, gameTree);
    const std::wstring planted = game + L"\\" + widen(c.path);
    bool absolute = std::string(c.name).find("absolute") != std::string::npos;
    if (absolute) {
      plantLink(planted, unixPath(outside + L"\\data"));
    } else if (!c.linkTarget.empty()) {
      plantLink(planted, c.linkTarget);
    } else {
      plantFifo(planted);
    }

    const Tree outsideBefore = readTree(outside);
    Win32FileSystem fs(game);
    const std::string below = c.path + "/" + (c.inside.empty() ? "x" : c.inside);
    EXPECT_EQ(fs.stat(c.path).type, NodeType::Other);
    EXPECT_EQ(fs.stat(below).type, NodeType::Other);

    struct Operation {
      const char* name;
      std::function<void()> run;
      bool foreign;  // fails as Foreign; otherwise any failure (the name is taken)
    };
    const Operation operations[] = {
        {"list", [&] { fs.list(c.path); }, true},
        {"open", [&] { fs.openRead(c.path); }, true},
        {"open below", [&] { fs.openRead(below); }, true},
        {"create below", [&] { fs.createNew(c.path + "/new"); }, true},
        {"create at", [&] { fs.createNew(c.path); }, false},
        {"make folder below", [&] { fs.makeFolder(c.path + "/sub"); }, true},
        {"make folder at", [&] { fs.makeFolder(c.path); }, false},
        {"move into", [&] { fs.move("g.txt", c.path + "/g.txt"); }, true},
        {"move onto", [&] { fs.move("g.txt", c.path); }, false},
        {"move out from below", [&] { fs.move(below, "taken"); }, true},
        {"remove", [&] { fs.removeFile(c.path); }, true},
        {"remove below", [&] { fs.removeFile(below); }, true},
        {"remove folder", [&] { fs.removeFolder(c.path); }, true},
        {"set read-only", [&] { fs.setReadOnly(c.path, true); }, true},
        {"set read-only below", [&] { fs.setReadOnly(below, true); }, true},
        {"flush", [&] { fs.flushFolder(c.path); }, true},
    };
    for (const Operation& o : operations) {
      Outcome outcome = attempt(o.run);
      EXPECT_TRUE(outcome.failed) << o.name;
      if (o.foreign) {
        EXPECT_EQ(outcome.failure, FsFailure::Foreign) << o.name;
      }
    }
    // Not even moved as itself: under Wine every rename of a link moves its target, and a FIFO
    // cannot be renamed through a handle.
    Outcome moved = attempt([&] { fs.move(c.path, "moved"); });
    EXPECT_TRUE(moved.failed && moved.failure == FsFailure::Foreign);
    EXPECT_TRUE(isLinkOrFifo(planted));
    EXPECT_EQ(fs.stat("moved").type, NodeType::Absent);

    Tree after = readTree(outside);
    EXPECT_TRUE(after == outsideBefore) << describeDifference(outsideBefore, after);
    for (const wchar_t* file : {L"\\victim.txt", L"\\data\\sounds.pak"})
      EXPECT_FALSE(GetFileAttributesW((outside + file).c_str()) & FILE_ATTRIBUTE_READONLY) << c.name;
    EXPECT_EQ(readFile(game + L"\\g.txt"), "g");
    EXPECT_EQ(readFile(game + L"\\real\\inside.txt"), "inside");
  }
}

TEST(HostileFolder, TheUpdateLockIsExclusiveAndLeavesNothing) {
  vxtest::TempFolder temp;
  UnixRemoval cleanup(temp.path());
  const std::wstring game = temp / L"game", outside = temp / L"outside";
  const Tree victim = {{"victim.txt", "victim"}};
  writeTree(game, {{"a.txt", "a"}});
  writeTree(outside, victim);
  Win32FileSystem first(game), second(game);
  {
    auto held = first.lockForUpdate();
    ASSERT_TRUE(held);
    EXPECT_FALSE(second.lockForUpdate());
    EXPECT_FALSE(first.lockForUpdate()) << "exclusive within one process too";
  }
  auto names = second.list("");
  EXPECT_EQ(names, std::vector<std::string>{"a.txt"}) << "the lock file went with the lock";
  EXPECT_TRUE(second.lockForUpdate());
  EXPECT_EQ(second.list(""), std::vector<std::string>{"a.txt"});

  // Planted under the lock's name: a link to a file outside, a dangling link, a folder. The lock
  // is refused, and nothing outside is deleted or made.
  const std::wstring lock = game + L"\\" + widen(vxapply::kLockFile);
  struct Plant {
    const char* name;
    std::function<void()> make;
  };
  const Plant plants[] = {
      {"a link to a file outside", [&] { plantLink(lock, "../outside/victim.txt"); }},
      {"a dangling link", [&] { plantLink(lock, "../outside/made-by-the-lock"); }},
      {"a folder", [&] { CreateDirectoryW(lock.c_str(), nullptr); }},
  };
  for (const Plant& p : plants) {
    SCOPED_TRACE(p.name);
    p.make();
    EXPECT_TRUE(attempt([&] { first.lockForUpdate(); }).failed);
    runUnixShell("rm -rf '" + unixPath(lock) + "'");
    Tree after = readTree(outside);
    EXPECT_TRUE(after == victim) << describeDifference(victim, after);
  }
}

// An old file another program holds, sharing everything, is removed without keeping its folder
// (the work folder) alive; its last trace goes when that program lets go.
TEST(HostileFolder, AFileHeldWithFullSharingKeepsNoFolderAlive) {
  vxtest::TempFolder game;
  Win32FileSystem fs(game.path());
  fs.makeFolder("work");
  {
    auto file = fs.createNew("work/old-1");
    file->write(reinterpret_cast<const uint8_t*>("old"), 3);
    file->close();
  }
  auto readOnly = fs.createNew("work/old-2");
  readOnly->close();
  fs.setReadOnly("work/old-2", true);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE holder = CreateFileW((game / L"work\\old-1").c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE roHolder =
      CreateFileW((game / L"work\\old-2").c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  ASSERT_NE(roHolder, INVALID_HANDLE_VALUE);

  EXPECT_EQ(attempt([&] { fs.removeFile("work/old-2"); }).failure, FsFailure::AccessDenied);
  CloseHandle(roHolder);
  fs.setReadOnly("work/old-2", false);
  fs.removeFile("work/old-2");
  fs.removeFile("work/old-1");
  EXPECT_EQ(fs.stat("work/old-1").type, NodeType::Absent);
  fs.removeFolder("work");
  EXPECT_EQ(fs.stat("work").type, NodeType::Absent);
  // The holder still reads what it opened.
  char bytes[4] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(holder, bytes, 3, &got, nullptr));
  EXPECT_EQ(std::string(bytes, got), "old");
  CloseHandle(holder);
  EXPECT_TRUE(fs.list("").empty()) << fs.list("").front();
}

// The engine on the standard releases, with part of the folder replaced by links to copies of the
// same content outside: the outside copies stay as they are, the links stay links, and everything
// else ends wholly old or wholly new.
TEST(HostileFolder, TheEngineNeverWritesThroughALink) {
  struct Case {
    const char* name;
    std::string path;        // replaced by a link to outside/<path>, holding the old content
    bool plantedWorkFolder;  // the link is a work folder with files of its own
    DWORD result;
    bool endsNew;
  };
  const Case cases[] = {
      // The link is a file in an unknown state: warned about, left, and the rest updated.
      {"a folder of the game", "data", false, 0, true},
      {"a file the patch changes", "vxsim.dll", false, 0, true},
      // Not a work folder of ours, to be set aside; under Wine no rename moves a link itself, so
      // the run stops before anything is touched.
      {"the work folder", ".vxupdate-work", true, 0x8109, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vxtest::TempFolder temp;
    UnixRemoval cleanup(temp.path());
    const std::wstring game = temp / L"Vantorix", outside = temp / L"outside";
    const Tree old = oldRelease();
    writeTree(game, old);
    Tree outsideTree;
    if (c.plantedWorkFolder) {
      outsideTree[c.path + "/new-1"] = "not ours";
      outsideTree[c.path + "/journal"] = "not a journal";
    } else {
      for (const auto& [path, node] : old)
        if (path == c.path || path.rfind(c.path + "/", 0) == 0) outsideTree[path] = node;
      runUnixShell("rm -rf '" + unixPath(game + L"\\" + widen(c.path)) + "'");
    }
    writeTree(outside, outsideTree);
    const std::wstring planted = game + L"\\" + widen(c.path);
    plantLink(planted, "../outside/" + c.path);
    const Tree outsideBefore = readTree(outside);

    Recorder recorder;
    DWORD result = runEngine(standardUpdateExe(), game);

    Tree outsideAfter = readTree(outside);
    EXPECT_TRUE(outsideAfter == outsideBefore) << describeDifference(outsideBefore, outsideAfter);
    EXPECT_TRUE(isLinkOrFifo(planted));
    EXPECT_EQ(result, c.result);
    const Tree after = without(readTree(game), c.path);
    const Tree expected = without(c.endsNew ? newRelease() : old, c.path);
    EXPECT_TRUE(after == expected) << describeDifference(expected, after);
    if (!c.plantedWorkFolder) {
      EXPECT_EQ(recorder.texts(1), std::vector<std::string>{"warning wpt0036: File in an unknown state"});
    }
  }
}

// Another run holds the folder's lock (here this process, through a file system of its own): the
// engine ends at once with its own code and touches nothing; once the lock is gone it updates.
TEST(HostileFolder, ARunWhileAnotherHoldsTheFolderTouchesNothing) {
  vxtest::TempFolder temp;
  const std::wstring game = temp / L"Vantorix";
  writeTree(game, oldRelease());
  const Tree before = readTree(game);
  {
    Win32FileSystem other(game);
    auto lock = other.lockForUpdate();
    ASSERT_TRUE(lock);
    Recorder recorder;
    EXPECT_EQ(runEngine(standardUpdateExe(), game), 0x810Au);
    EXPECT_EQ(recorder.count(6), 0u) << "no file was begun";
  }
  Tree after = readTree(game);
  EXPECT_TRUE(after == before) << describeDifference(before, after);
  Recorder recorder;
  EXPECT_EQ(runEngine(standardUpdateExe(), game), 0u);
  after = readTree(game);
  EXPECT_TRUE(after == newRelease()) << describeDifference(newRelease(), after);
}

// The patch's own file named by something that is no file (here a FIFO, under Wine): refused when
// it is opened, never read from.
TEST(HostileFolder, APatchThatIsNoFileIsRefusedAtOnce) {
  vxtest::TempFolder temp;
  UnixRemoval cleanup(temp.path());
  const std::wstring fifo = temp / L"update.exe";
  plantFifo(fifo);
  try {
    vxwinio::Win32ByteSource source(fifo);
    ADD_FAILURE() << "opened, size " << source.size();
  } catch (const vxpatch::PatchError& e) {
    EXPECT_NE(std::string(e.what()).find("not a file"), std::string::npos) << e.what();
  }
}

}  // namespace
