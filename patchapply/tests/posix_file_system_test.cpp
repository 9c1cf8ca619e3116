// The file-system contract for the native implementation, and its refusal of foreign entries.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "file_system_contract.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"
#include "patchapply/posix_file_system.h"

namespace vxapply::testing {
namespace {

namespace fs = std::filesystem;
using vxtest::file;
using vxtest::readTree;
using vxtest::TempFolder;
using vxtest::Tree;
using vxtest::writeTree;

// Keeps the temporary folder alive as long as the file system, because the contract tests receive
// just a FileSystem pointer and have nowhere else to hold it.
class OwnedPosixFileSystem : public PosixFileSystem {
 public:
  // A base is built before the members, so the path is read through `folder` before the pointer is
  // moved into folder_.
  explicit OwnedPosixFileSystem(std::unique_ptr<TempFolder> folder)
      : PosixFileSystem(folder->path().string()), folder_(std::move(folder)) {}

 private:
  std::unique_ptr<TempFolder> folder_;
};

// Every call makes a new folder, so files left by one contract test cannot reach the next.
std::unique_ptr<FileSystem> freshPosix() {
  return std::make_unique<OwnedPosixFileSystem>(std::make_unique<TempFolder>());
}

INSTANTIATE_TEST_SUITE_P(Posix, FileSystemContract, ::testing::Values(&freshPosix));

// Gives the failure kind, or nullopt when the operation succeeds, so comparing with an expected
// kind also catches a call that wrongly went through. Exceptions other than FsError pass on and
// fail the test.
std::optional<FsFailure> failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const FsError& e) {
    return e.failure();
  }
  return std::nullopt;
}

void makeSocket(const fs::path& where) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = where.string();
  // The strict comparison leaves room for the closing zero: `address` starts zeroed and copy adds
  // no terminator. A failed ASSERT leaves this function alone; the calling test goes on.
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  path.copy(address.sun_path, path.size());
  // Binding is what creates the entry on disk, and it stays there after the descriptor is closed.
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
}

// Each kind of foreign entry at "x": nothing is read, written, moved or removed through it, and
// it can itself only be moved, as the entry.
TEST(PosixFileSystem, ForeignEntriesAreNeverFollowedOrOpened) {
  struct Planted {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& outside)> make;
  };
  const Planted kinds[] = {
      {"a link to a folder outside",
       [](const fs::path& at, const fs::path& out) { fs::create_directory_symlink(out, at); }},
      {"a link to a file outside",
       [](const fs::path& at, const fs::path& out) { fs::create_symlink(out / "file", at); }},
      {"a dangling link", [](const fs::path& at, const fs::path& out) { fs::create_symlink(out / "none", at); }},
      {"a FIFO", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
      {"a socket", [](const fs::path& at, const fs::path&) { makeSocket(at); }},
  };
  for (const Planted& kind : kinds) {
    SCOPED_TRACE(kind.name);
    TempFolder temp;
    fs::path root = temp.path() / "r", outside = temp.path() / "o";
    writeTree(root, {{"kept", file("k")}});
    // "y" exists outside so that "x/y" names a real file if the folder link is followed; a wrong
    // read, move or removal would then succeed and be noticed.
    writeTree(outside, {{"file", file("outside")}, {"y", file("outside y")}});
    kind.make(root / "x", outside);
    Tree before = readTree(outside);
    PosixFileSystem posix(root.string());
    EXPECT_EQ(posix.stat("x").type, NodeType::Other);
    // Below a foreign entry the answer is Other as well, even under a FIFO or socket, where
    // nothing can exist.
    EXPECT_EQ(posix.stat("x/y").type, NodeType::Other);
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"open", [&] { posix.openRead("x"); }},
        {"open below", [&] { posix.openRead("x/y"); }},
        {"list", [&] { posix.list("x"); }},
        {"create below", [&] { posix.createNew("x/new"); }},
        {"make folder below", [&] { posix.makeFolder("x/new"); }},
        {"remove", [&] { posix.removeFile("x"); }},
        {"remove below", [&] { posix.removeFile("x/y"); }},
        {"remove folder", [&] { posix.removeFolder("x"); }},
        {"set attributes", [&] { posix.setReadOnly("x", true); }},
        {"move from below", [&] { posix.move("x/y", "z"); }},
        {"move to below", [&] { posix.move("kept", "x/kept"); }},
        {"flush", [&] { posix.flushFolder("x"); }},
    };
    for (const auto& [name, operation] : operations) EXPECT_EQ(failureOf(operation), FsFailure::Foreign) << name;
    // Creating at the entry's own name reports the name as taken, not Foreign: the one call here
    // that fails differently.
    EXPECT_EQ(failureOf([&] { posix.createNew("x"); }), FsFailure::AlreadyExists);
    // Has to come after the refused operations, which all need the entry still at "x" or "kept"
    // still in place.
    posix.move("x", "aside");
    EXPECT_EQ(posix.stat("aside").type, NodeType::Other);
    EXPECT_EQ(readTree(outside), before);
    EXPECT_EQ(readTree(root).at("kept"), file("k"));
  }
}

// A folder where a file is expected and a file where a folder is: refused, and left as it was.
TEST(PosixFileSystem, AnEntryOfTheOtherKindIsRefusedAndKept) {
  TempFolder temp;
  writeTree(temp.path(), {{"f", file("a file")}, {"d/inside", file("in a folder")}});
  const Tree before = readTree(temp.path());
  PosixFileSystem posix(temp.path().string());
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"open a folder", [&] { posix.openRead("d"); }},
      {"remove a folder as a file", [&] { posix.removeFile("d"); }},
      {"set attributes of a folder", [&] { posix.setReadOnly("d", true); }},
      {"remove a file as a folder", [&] { posix.removeFolder("f"); }},
      {"list a file", [&] { posix.list("f"); }},
      {"open below a file", [&] { posix.openRead("f/x"); }},
  };
  for (const auto& [name, operation] : operations) {
    const std::optional<FsFailure> failure = failureOf(operation);
    // The exact kind is left open. This check is needed beside the next one, since an empty
    // optional also differs from Foreign and a call that succeeded would pass there.
    EXPECT_TRUE(failure.has_value()) << name;
    EXPECT_NE(failure, FsFailure::Foreign) << name;  // neither is a link or special file
  }
  EXPECT_EQ(readTree(temp.path()), before);
}

TEST(PosixFileSystem, TheRootMayBeALinkAndIsResolvedOnce) {
  TempFolder temp;
  writeTree(temp.path() / "real", {{"a", file("first")}});
  writeTree(temp.path() / "other", {{"a", file("second")}});
  // The target is relative, so it is resolved from the folder that holds the link.
  fs::create_directory_symlink("real", temp.path() / "game");
  PosixFileSystem posix((temp.path() / "game").string());
  // Removes the link itself and not the folder it points to. Pointing the name at "other" after
  // the file system was built tells the two behaviours apart: a root resolved once reads "first",
  // one looked up again on each call reads "second".
  fs::remove(temp.path() / "game");
  fs::create_directory_symlink("other", temp.path() / "game");
  std::unique_ptr<ReadableFile> a = posix.openRead("a");
  // Sized from the opened file, so either content would be read whole and show up plainly in a
  // failure.
  std::string content(static_cast<size_t>(a->size()), '\0');
  a->readAt(0, reinterpret_cast<uint8_t*>(content.data()), content.size());
  EXPECT_EQ(content, "first");
}

}  // namespace
}  // namespace vxapply::testing
