/*
 * Exercises a file system through its interface alone, starting each test from the new empty
 * folder that SetUp supplies. Tests build their state with put and makeFolder, act on it, then
 * look again with stat, list and get, so what counts is the state left behind as well as the
 * call's outcome. Expected failures pass through failureOf, which turns the thrown FsError into a
 * value to compare.
 */
#include "file_system_contract.h"

#include <algorithm>
#include <optional>

#include "patchapply/scratch_files.h"

namespace vxapply::testing {

// Goes through createNew, so a path can be put only once while it exists, and its parent folder
// must be made first.
void FileSystemContract::put(const std::string& path, const std::string& content) {
  std::unique_ptr<WritableFile> file = fs->createNew(path);
  file->write(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  file->flush();
  file->close();
}

// Sizes the buffer from the open file and fills it with one readAt; an empty file gives a read of
// length zero.
std::string FileSystemContract::get(const std::string& path) {
  std::unique_ptr<ReadableFile> file = fs->openRead(path);
  std::string content(static_cast<size_t>(file->size()), '\0');
  file->readAt(0, reinterpret_cast<uint8_t*>(content.data()), content.size());
  return content;
}

// The failure an operation ends with, or none.
template <typename F>
std::optional<FsFailure> failureOf(F operation) {
  // Only FsError is caught; any other exception escapes and fails the test.
  try {
    operation();
  } catch (const FsError& e) {
    return e.failure();
  }
  // An empty optional equals no FsFailure, so an operation that wrongly succeeds fails the
  // comparison too.
  return std::nullopt;
}

TEST_P(FileSystemContract, StatTellsKindsAndSizes) {
  EXPECT_EQ(fs->stat("nothing").type, NodeType::Absent);
  // A missing parent is an answer here, not an error.
  EXPECT_EQ(fs->stat("nothing/below").type, NodeType::Absent);
  EXPECT_EQ(fs->stat("").type, NodeType::Folder);
  fs->makeFolder("dir");
  put("dir/file", "12345");
  NodeInfo file = fs->stat("dir/file");
  EXPECT_EQ(file.type, NodeType::File);
  EXPECT_EQ(file.size, 5u);
  EXPECT_FALSE(file.readOnly);
  EXPECT_EQ(fs->stat("dir").type, NodeType::Folder);
}

TEST_P(FileSystemContract, WritesReadBackByOffset) {
  std::string content;
  for (int i = 0; i < 70000; ++i) content.push_back(static_cast<char>(i * 7));
  put("data", content);
  std::unique_ptr<ReadableFile> file = fs->openRead("data");
  ASSERT_EQ(file->size(), content.size());
  std::string middle(1000, '\0');
  // Bytes 65000 to 65999 straddle the 64 KiB mark at 65536.
  file->readAt(65000, reinterpret_cast<uint8_t*>(middle.data()), middle.size());
  EXPECT_EQ(middle, content.substr(65000, 1000));
  EXPECT_EQ(get("data"), content);
}

TEST_P(FileSystemContract, NamesOutsideAsciiRoundTrip) {
  fs->makeFolder("données");
  put("données/ファイル é.txt", "x");
  EXPECT_EQ(fs->list("données"), std::vector<std::string>{"ファイル é.txt"});
  EXPECT_EQ(get("données/ファイル é.txt"), "x");
}

TEST_P(FileSystemContract, ListNamesEverythingInAFolder) {
  fs->makeFolder("d");
  fs->makeFolder("d/sub");
  put("d/a", "");
  put("d/b", "b");
  std::vector<std::string> names = fs->list("d");
  // Sorted because the order of list is left open.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "sub"}));
  EXPECT_TRUE(fs->list("d/sub").empty());
}

TEST_P(FileSystemContract, NothingIsEverOverwritten) {
  put("a", "first");
  put("b", "second");
  EXPECT_EQ(failureOf([&] { fs->createNew("a"); }), FsFailure::AlreadyExists);
  EXPECT_EQ(failureOf([&] { fs->move("a", "b"); }), FsFailure::AlreadyExists);
  fs->makeFolder("d");
  EXPECT_EQ(failureOf([&] { fs->makeFolder("d"); }), FsFailure::AlreadyExists);
  // A call that truncated or replaced the file before reporting AlreadyExists would show up here.
  EXPECT_EQ(get("a"), "first");
  EXPECT_EQ(get("b"), "second");
}

TEST_P(FileSystemContract, MovesFilesAndFoldersAcrossFolders) {
  fs->makeFolder("from");
  fs->makeFolder("to");
  put("from/f", "content");
  fs->move("from/f", "to/g");
  EXPECT_EQ(fs->stat("from/f").type, NodeType::Absent);
  EXPECT_EQ(get("to/g"), "content");
  fs->move("to", "renamed");
  EXPECT_EQ(get("renamed/g"), "content");
}

TEST_P(FileSystemContract, ReadOnlyFilesMustBeClearedBeforeRemoval) {
  put("ro", "keep");
  fs->setReadOnly("ro", true);
  EXPECT_TRUE(fs->stat("ro").readOnly);
  // POSIX unlink ignores the file's own mode, so an implementation there has to make this refusal
  // itself.
  EXPECT_EQ(failureOf([&] { fs->removeFile("ro"); }), FsFailure::AccessDenied);
  // Moving it aside is allowed, as on Windows.
  fs->move("ro", "aside");
  EXPECT_TRUE(fs->stat("aside").readOnly);
  fs->setReadOnly("aside", false);
  EXPECT_FALSE(fs->stat("aside").readOnly);
  fs->removeFile("aside");
  EXPECT_EQ(fs->stat("aside").type, NodeType::Absent);
}

TEST_P(FileSystemContract, OnlyEmptyFoldersAreRemoved) {
  fs->makeFolder("d");
  put("d/f", "");
  EXPECT_EQ(failureOf([&] { fs->removeFolder("d"); }), FsFailure::NotEmpty);
  fs->removeFile("d/f");
  fs->removeFolder("d");
  EXPECT_EQ(fs->stat("d").type, NodeType::Absent);
}

TEST_P(FileSystemContract, MissingThingsAreNotFound) {
  EXPECT_EQ(failureOf([&] { fs->openRead("none"); }), FsFailure::NotFound);
  EXPECT_EQ(failureOf([&] { fs->move("none", "other"); }), FsFailure::NotFound);
  EXPECT_EQ(failureOf([&] { fs->removeFile("none"); }), FsFailure::NotFound);
  EXPECT_EQ(failureOf([&] { fs->createNew("no/such/folder"); }), FsFailure::NotFound);
}

// The decoder's scratch: written in pieces of every size, then read at random while another is
// still being written; each file is there while it lives and gone with it, and the limit holds.
TEST_P(FileSystemContract, ScratchFilesAreReadBackAndGoWithTheirOwner) {
  fs->makeFolder("work");
  std::string content;
  // The i / 251 term keeps the pattern from repeating every 256 bytes, so a read from a wrong
  // block is noticed.
  for (int i = 0; i < 300000; ++i) content.push_back(static_cast<char>(i * 13 + i / 251));
  ScratchFiles scratch(
      *fs, [](size_t n) { return "work/scratch-" + std::to_string(n); }, 2 * content.size());
  {
    std::unique_ptr<vxcodec::ScratchFile> first = scratch.create(), second = scratch.create();
    EXPECT_EQ(fs->stat("work/scratch-0").type, NodeType::File);
    EXPECT_EQ(fs->stat("work/scratch-1").type, NodeType::File);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(content.data());
    // Pieces grow as 1, 4, 13, 40 and so on, wrapping at 200003; at advances by the old piece
    // before the next is computed, and min trims the last one.
    for (size_t at = 0, piece = 1; at < content.size(); at += piece, piece = piece * 3 % 200003 + 1)
      first->write(bytes + at, std::min(piece, content.size() - at));
    EXPECT_EQ(first->size(), content.size());
    second->write(bytes, 10);
    // The offsets go back and forth; 299000 ends exactly at the end of the file and 65530 crosses
    // 65536.
    for (uint64_t at : {uint64_t(0), uint64_t(299000), uint64_t(65530), uint64_t(123457)}) {
      std::string got(1000, '\0');
      first->readAt(at, reinterpret_cast<uint8_t*>(got.data()), got.size());
      EXPECT_EQ(got, content.substr(at, 1000)) << at;
    }
    second->write(bytes, 5);
    EXPECT_EQ(scratch.peak(), content.size() + 15);
    // The limit covers both files together: 300015 bytes are held, and 300000 more would make
    // 600015, over the 600000 allowed.
    EXPECT_THROW(second->write(bytes, content.size()), vxcodec::DecodeError);
  }
  // scratch is still alive here, so the files went with their handles at the end of the inner
  // block.
  EXPECT_EQ(fs->list("work"), std::vector<std::string>{});
}

TEST_P(FileSystemContract, FlushesAndReportsFreeSpace) {
  fs->makeFolder("d");
  put("d/f", "x");
  fs->flushFolder("d");
  // The empty path is the root folder, which must be flushable like any other.
  fs->flushFolder("");
  EXPECT_GT(fs->freeSpace(), 0u);
}

}  // namespace vxapply::testing
