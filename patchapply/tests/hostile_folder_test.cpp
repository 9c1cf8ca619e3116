// Game folders and work folders as an attacker with write access to the game folder would leave
// them: links to outside, special files, planted journals. Nothing outside the game folder may be
// read through a link, written, moved or deleted, and the game folder ends wholly old or new.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "apply_fixture.h"
#include "patchapply/journal.h"
#include "patchapply/posix_file_system.h"
#include "patchformat/byte_source.h"
#include "patchformat/patch_reader.h"

namespace vxapply::testing {
namespace {

namespace fs = std::filesystem;

vxpatch::Hash256 identityOf(const std::vector<uint8_t>& patch) {
  vxpatch::MemoryByteSource source(patch);
  return patchIdentity(vxpatch::PatchReader(source).manifest());
}

// A game folder beside a folder the attacker wants us to damage.
struct Scene {
  TempFolder temp;
  fs::path game = temp.path() / "game";
  fs::path outside = temp.path() / "outside";
  Scene() {
    writeTree(game, oldGame());
    writeTree(outside, {{"victim.txt", file("not the game's")},
                        {"données/été.txt", file("première version")},
                        {"game.exe", file(binaryRelease(200000, 1))}});
  }
};

// The new release with one path replaced by what the attacker left there.
Tree newGameWith(const std::string& path, const Node& node) {
  Tree tree = withParents(newGame());
  for (auto it = tree.begin(); it != tree.end();)
    it = it->first == path || it->first.rfind(path + "/", 0) == 0 ? tree.erase(it) : std::next(it);
  tree[path] = node;
  return tree;
}

struct HostileFolder {
  const char* name;
  std::function<void(Scene&)> plant;
  const char* warnedPath;             // wpt0036, answered with Continue; null: no warning
  std::function<Tree(Scene&)> after;  // the game folder afterwards
};

TEST(HostileFolder, LinksAndSpecialFilesAreForeignEntries) {
  // clang-format off
  const HostileFolder cases[] = {
      {"a folder of the game is a link to a folder outside",
       [](Scene& s) {
         fs::remove_all(s.game / "données");
         fs::create_directory_symlink("../outside/données", s.game / "données");
       },
       "données", [](Scene&) { return newGameWith("données", file("link to ../outside/données")); }},
      {"a file of the game is a link to a file outside with the old content",
       [](Scene& s) {
         fs::remove(s.game / "game.exe");
         fs::create_symlink(s.outside / "game.exe", s.game / "game.exe");
       },
       "game.exe", [](Scene& s) { return newGameWith("game.exe", file("link to " + (s.outside / "game.exe").string())); }},
      {"a FIFO where a file belongs",
       [](Scene& s) {
         fs::remove(s.game / "game.exe");
         ASSERT_EQ(::mkfifo((s.game / "game.exe").c_str(), 0644), 0);
       },
       "game.exe", [](Scene&) { return newGameWith("game.exe", file("special file")); }},
      {"a dangling link where a new folder goes",
       [](Scene& s) { fs::create_directory_symlink("../outside/made", s.game / "added"); },
       "added", [](Scene&) { return newGameWith("added", file("link to ../outside/made")); }},
      {"a link where a file is removed",
       [](Scene& s) {
         fs::remove(s.game / "gone.dll");
         fs::create_symlink("../outside/victim.txt", s.game / "gone.dll");
       },
       "gone.dll", [](Scene&) {
         Tree tree = withParents(newGame());
         tree["gone.dll"] = file("link to ../outside/victim.txt");
         return tree;
       }},
      {"the work folder is a link to a folder outside holding names like ours",
       [](Scene& s) {
         writeTree(s.outside / "work", {{"journal", file("whatever")}, {"new-3", file("outside")}});
         fs::create_directory_symlink("../outside/work", s.game / ".vxupdate-work");
       },
       nullptr, [](Scene&) {
         Tree tree = withParents(newGame());
         tree[".vxupdate-work-set-aside-1"] = file("link to ../outside/work");
         return tree;
       }},
      {"the work folder is a plain file",
       [](Scene& s) { writeTree(s.game, {{".vxupdate-work", file("a file")}}); }, nullptr,
       [](Scene&) {
         Tree tree = withParents(newGame());
         tree[".vxupdate-work-set-aside-1"] = file("a file");
         return tree;
       }},
  };
  // clang-format on
  for (const HostileFolder& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    c.plant(scene);
    Tree outside = readTree(scene.outside);
    Recorder recorder;
    ApplyResult result = applyTo(scene.game, gamePatch(), recorder);
    EXPECT_EQ(result.code, ResultCode::Ok) << result.message;
    std::vector<std::string> warned;
    for (const Warning& w : recorder.warnings) warned.push_back(std::string(w.kind.code) + " " + w.path);
    EXPECT_EQ(warned, c.warnedPath ? std::vector<std::string>{std::string("wpt0036 ") + c.warnedPath}
                                   : std::vector<std::string>{});
    EXPECT_EQ(readTree(scene.game), c.after(scene));
    EXPECT_EQ(readTree(scene.outside), outside);
  }
}

// A journal planted in the work folder, with what else the attacker put beside it.
struct PlantedJournal {
  const char* name;
  std::vector<Step> steps;
  Phase phase;
  bool ofThisPatch;
  Tree workFolder;  // besides the journal; "link:" content makes a link to that target
  Tree game;        // added to the old game
  const char* why;  // the distrust the refusal names
};

void plantJournal(const fs::path& game, const PlantedJournal& c) {
  fs::create_directory(game / ".vxupdate-work");
  for (const auto& [name, node] : c.workFolder) {
    if (node.content.rfind("link:", 0) == 0)
      fs::create_symlink(node.content.substr(5), game / ".vxupdate-work" / name);
    else
      writeTree(game / ".vxupdate-work", {{name, node}});
  }
  PosixFileSystem posix(game.string());
  JournalWriter writer(posix, ".vxupdate-work/journal");
  writer.writePlan(c.steps, c.ofThisPatch ? identityOf(gamePatch()) : vxpatch::sha256("another", 7));
  if (c.phase != Phase::Staging) writer.mark(c.phase);
  writer.close();
}

// clang-format off
const PlantedJournal kPlantedJournals[] = {
    {"a step puts a kept file beside the game folder",
     {{StepKind::PutFile, "../planted.txt", true, false}}, Phase::Moving, true, {{"old-0", file("attacker's")}}, {},
     "a step names an unsafe path (a component '..')"},
    {"a step would take a file from beside the game folder",
     {{StepKind::PutFile, "../outside/victim.txt", false, false}}, Phase::Moving, true, {}, {},
     "a step names an unsafe path (a component '..')"},
    {"a step names an absolute path", {{StepKind::RemoveFile, "/tmp/x", false, false}}, Phase::Moving, true,
     {{"old-0", file("x")}}, {}, "a step names an unsafe path (an absolute path)"},
    {"a step names the updater's own folder in another case",
     {{StepKind::PutFile, ".VXUPDATE-WORK/new-0", false, false}}, Phase::Moving, true, {}, {},
     "a step names .VXUPDATE-WORK/new-0, which the patch does not have"},
    {"a step names a player's file the patch does not have",
     {{StepKind::PutFile, "notes.txt", false, false}}, Phase::Moving, true, {}, {{"notes.txt", file("mine")}},
     "a step names notes.txt, which the patch does not have"},
    {"a step puts a file where the patch makes a folder",
     {{StepKind::PutFile, "empty", false, false}}, Phase::Moving, true, {}, {},
     "a step does not fit the patch's entry empty"},
    {"a journal of another patch undoing a file of this one",
     {{StepKind::PutFile, "game.exe", false, false}}, Phase::Moving, false, {}, {},
     "its journal was written by another patch"},
    {"a stray file beside a journal of this patch",
     {{StepKind::PutFile, "game.exe", true, false}}, Phase::Staging, true, {{"notes.txt", file("stray")}}, {},
     "it holds .vxupdate-work/notes.txt, which its journal does not account for"},
    {"a staged name is a link to a file outside",
     {{StepKind::PutFile, "game.exe", true, false}}, Phase::Committed, true,
     {{"old-0", file("link:../../outside/victim.txt")}}, {},
     "it holds .vxupdate-work/old-0, which is not a plain file"},
    {"a kept name for a step that keeps nothing",
     {{StepKind::PutFile, "game.exe", false, false}}, Phase::Committed, true, {{"old-0", file("x")}}, {},
     "it holds .vxupdate-work/old-0, which its journal does not account for"},
    {"a scratch name is a link to a file outside",
     {{StepKind::PutFile, "game.exe", true, false}}, Phase::Staging, true,
     {{"scratch-0", file("link:../../outside/victim.txt")}}, {},
     "it holds .vxupdate-work/scratch-0, which is not a plain file"},
    {"a scratch name not written as we write it",
     {{StepKind::PutFile, "game.exe", true, false}}, Phase::Staging, true, {{"scratch-01", file("x")}}, {},
     "it holds .vxupdate-work/scratch-01, which its journal does not account for"},
};
// clang-format on

// Whatever the journal says, it is not acted on: set aside when the folder is wholly known (and
// the run goes on), refused with the folder untouched when it is not.
TEST(HostileFolder, PlantedJournalsAreNeverActedOn) {
  for (const PlantedJournal& c : kPlantedJournals) {
    for (bool folderKnown : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (folderKnown ? ", folder known" : ", a file unknown"));
      Scene scene;
      writeTree(scene.game, c.game);
      if (!folderKnown) writeTree(scene.game, {{"unchanged.txt", file("edited by the player")}});
      plantJournal(scene.game, c);
      Tree before = readTree(scene.game), outside = readTree(scene.outside);
      Recorder recorder;
      ApplyResult result = applyTo(scene.game, gamePatch(), recorder);
      EXPECT_EQ(readTree(scene.outside), outside);
      EXPECT_FALSE(fs::exists(scene.temp.path() / "planted.txt"));
      if (!folderKnown) {
        EXPECT_EQ(result.code, ResultCode::RecoveryFailed);
        EXPECT_NE(result.message.find("nothing was changed"), std::string::npos) << result.message;
        EXPECT_NE(result.message.find(c.why), std::string::npos) << result.message;
        // The result's name is said by whoever shows the message, not again inside it.
        EXPECT_EQ(result.message.find(resultName(result.code)), std::string::npos) << result.message;
        EXPECT_EQ(recorder.calls, std::vector<std::string>{"error " + result.message});
        EXPECT_EQ(readTree(scene.game), before);
        continue;
      }
      ASSERT_EQ(result.code, ResultCode::Ok) << result.message;
      // Everything planted is kept, renamed; the rest is the new release.
      Tree expected = withParents(newGame());
      for (const auto& [path, node] : c.game) expected[path] = node;
      for (const auto& [path, node] : before)
        if (path.rfind(".vxupdate-work", 0) == 0) expected[".vxupdate-work-set-aside-1" + path.substr(14)] = node;
      EXPECT_EQ(readTree(scene.game), expected);
    }
  }
}

// What a run cut off while decoding leaves: its journal and scratch files beside it. They are ours
// and are removed, not set aside.
TEST(HostileFolder, ScratchLeftByACutRunIsRemoved) {
  Scene scene;
  plantJournal(scene.game, {"cut while decoding",
                            {{StepKind::PutFile, "game.exe", true, false}},
                            Phase::Staging,
                            true,
                            {{"scratch-0", file("inflated")}, {"scratch-3", file("")}},
                            {},
                            ""});
  Recorder recorder;
  ApplyResult result = applyTo(scene.game, gamePatch(), recorder);
  ASSERT_EQ(result.code, ResultCode::Ok) << result.message;
  EXPECT_EQ(readTree(scene.game), withParents(newGame()));
}

TEST(HostileFolder, APlantedJournalWithADamagedPatchTouchesNothing) {
  Scene scene;
  plantJournal(scene.game, kPlantedJournals[0]);
  Tree before = readTree(scene.game), outside = readTree(scene.outside);
  std::vector<uint8_t> damaged = gamePatch();
  damaged[40] ^= 0x20;  // in the header: the patch is refused before its manifest is used
  Recorder recorder;
  EXPECT_EQ(applyTo(scene.game, damaged, recorder).code, ResultCode::CorruptPatch);
  EXPECT_EQ(readTree(scene.game), before);
  EXPECT_EQ(readTree(scene.outside), outside);
  EXPECT_FALSE(fs::exists(scene.temp.path() / "planted.txt"));
}

}  // namespace
}  // namespace vxapply::testing
