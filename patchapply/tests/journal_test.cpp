// The journal reads back what was written, and a journal cut off anywhere (a torn last write)
// reads as the last whole record, never as a later phase or a longer plan.
#include <gtest/gtest.h>

#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"
#include "patchapply/journal.h"
#include "patchapply/posix_file_system.h"

namespace vxapply {
namespace {

using vxtest::readFile;
using vxtest::TempFolder;

// The two flags differ on "old.dll", agree as false on three steps and agree as true on
// "game.exe", so a pair read back swapped or stuck at one value gives a different list.
// "neu/é.txt" adds a path whose byte length is not its character count.
const std::vector<Step> kSteps = {
    {StepKind::RemoveFile, "old.dll", false, true}, {StepKind::RemoveFolder, "gone", false, false},
    {StepKind::MakeFolder, "neu", false, false},    {StepKind::PutFile, "neu/é.txt", false, false},
    {StepKind::PutFile, "game.exe", true, true},
};

const vxpatch::Hash256 kPatch = vxpatch::sha256("a patch", 7);

TEST(Journal, ReadsBackPlanAndLastPhase) {
  TempFolder temp;
  PosixFileSystem fs(temp.path().string());
  JournalWriter writer(fs, "j");
  writer.writePlan(kSteps, kPatch);
  writer.mark(Phase::Moving);
  writer.mark(Phase::Committed);
  writer.close();
  JournalContents read = readJournal(fs, "j");
  EXPECT_TRUE(read.readable);
  EXPECT_EQ(read.patch, kPatch);
  EXPECT_TRUE(read.planComplete);
  EXPECT_EQ(read.steps, kSteps);
  EXPECT_EQ(read.phase, Phase::Committed);
}

TEST(Journal, RollingBackOutranksCommitted) {
  TempFolder temp;
  PosixFileSystem fs(temp.path().string());
  JournalWriter writer(fs, "j");
  writer.writePlan(kSteps, kPatch);
  writer.mark(Phase::Moving);
  writer.mark(Phase::Committed);
  writer.mark(Phase::RollingBack);
  writer.close();
  EXPECT_EQ(readJournal(fs, "j").phase, Phase::RollingBack);
  // journalSize is given the steps alone, so it has to allow for the plan and all three marks;
  // this file holds Moving, Committed and RollingBack once each.
  EXPECT_EQ(journalSize(kSteps), fs.stat("j").size);  // the most a journal takes
}

TEST(Journal, MissingJournalIsAnIncompletePlan) {
  TempFolder temp;
  PosixFileSystem fs(temp.path().string());
  // A missing file is an ordinary answer here, not an exception: the caller gets an incomplete
  // plan in the earliest phase.
  JournalContents read = readJournal(fs, "absent");
  EXPECT_FALSE(read.planComplete);
  EXPECT_EQ(read.phase, Phase::Staging);
}

TEST(Journal, EveryCutReadsAsTheLastWholeRecord) {
  TempFolder temp;
  PosixFileSystem fs(temp.path().string());
  // Lengths of the journal after the plan, after Moving and after Committed.
  std::vector<uint64_t> ends;
  {
    JournalWriter writer(fs, "j");
    writer.writePlan(kSteps, kPatch);
    // The size is read while the writer is still open, so this relies on writePlan and mark having
    // put their bytes in the file before they return.
    ends.push_back(fs.stat("j").size);
    writer.mark(Phase::Moving);
    ends.push_back(fs.stat("j").size);
    writer.mark(Phase::Committed);
    ends.push_back(fs.stat("j").size);
    writer.close();
  }
  std::string whole = readFile(temp.path() / "j");
  // Both ends are included: cut 0 is an empty journal and cut whole.size() the undamaged one.
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    // createNew refuses a name that exists, so the last round's file goes first; in the first
    // round there is none, and remove just returns false.
    std::filesystem::remove(temp.path() / "cut");
    auto out = fs.createNew("cut");
    out->write(reinterpret_cast<const uint8_t*>(whole.data()), cut);
    out->close();
    JournalContents read = readJournal(fs, "cut");
    SCOPED_TRACE("cut at " + std::to_string(cut));
    EXPECT_EQ(read.planComplete, cut >= ends[0]);
    EXPECT_EQ(read.steps, cut >= ends[0] ? kSteps : std::vector<Step>{});
    // If the ends were 100, 110 and 120, a cut at 115 would read as Moving and one at 109 as
    // Staging, since a partial mark counts for nothing.
    Phase expected = cut >= ends[2] ? Phase::Committed : cut >= ends[1] ? Phase::Moving : Phase::Staging;
    EXPECT_EQ(read.phase, expected);
  }
}

TEST(Journal, DamagedByteEndsTheReadableJournal) {
  TempFolder temp;
  PosixFileSystem fs(temp.path().string());
  {
    JournalWriter writer(fs, "j");
    writer.writePlan(kSteps, kPatch);
    writer.mark(Phase::Moving);
    writer.close();
  }
  std::string whole = readFile(temp.path() / "j");
  for (size_t at = 0; at < whole.size(); ++at) {
    std::string damaged = whole;
    // Flipping one bit guarantees that the byte really changes, whatever it held.
    damaged[at] ^= 0x20;
    std::filesystem::remove(temp.path() / "bad");
    auto out = fs.createNew("bad");
    out->write(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size());
    out->close();
    JournalContents read = readJournal(fs, "bad");
    SCOPED_TRACE("byte " + std::to_string(at));
    // Any damage lands in the plan or in the one mark: either the plan is lost or the mark is.
    if (read.planComplete) {
      EXPECT_EQ(read.steps, kSteps);
      EXPECT_EQ(read.phase, Phase::Staging);
    } else {
      // Steps that precede the damage are not handed over either; a plan is read whole or not at
      // all.
      EXPECT_TRUE(read.steps.empty());
    }
  }
}

}  // namespace
}  // namespace vxapply
