/*
 * Tests the Win32 file system on real folders. Each test makes a temporary folder, opens a file
 * system on it and works through relative UTF-8 paths with forward slashes. The folder is declared
 * first, so it is removed after the file system is gone. Several results are checked again with
 * plain Windows calls, so that a mistake shared by two methods of the class would still show.
 */
#include "winio/win32_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>

#include "tests/support/temp_folder.h"

namespace {

using vxapply::FsError;
using vxapply::FsFailure;
using vxapply::NodeType;
using vxwinio::Win32FileSystem;

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Makes a file with the given bytes. The path must not exist yet, because createNew refuses to
// replace a file.
void writeNew(vxapply::FileSystem& fs, const std::string& path, const std::vector<uint8_t>& bytes) {
  auto file = fs.createNew(path);
  file->write(bytes.data(), bytes.size());
  file->flush();
  file->close();
}

std::vector<uint8_t> readAll(vxapply::FileSystem& fs, const std::string& path) {
  auto file = fs.openRead(path);
  std::vector<uint8_t> bytes(static_cast<size_t>(file->size()));
  // An empty vector may have a null data pointer, so an empty file is not read at all.
  if (!bytes.empty()) file->readAt(0, bytes.data(), bytes.size());
  return bytes;
}

// Runs the operation and returns the failure it threw. One that throws nothing marks the test as
// failed by itself, so a case expecting Other cannot pass by accident; exceptions of other types
// go through to the test framework.
FsFailure failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const FsError& e) {
    return e.failure();
  }
  ADD_FAILURE() << "the operation did not fail";
  return FsFailure::Other;
}

// Holds a file open the way another program might: without letting anyone else in.
class Locked {
 public:
  // Share mode 0 makes other opens of the file fail with a sharing violation for as long as this
  // object lives.
  explicit Locked(const std::wstring& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {
    // An ASSERT macro returns from its function and cannot be used in a constructor, hence EXPECT.
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
  }
  ~Locked() { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

// Eight folder names of 39 characters and seven slashes make 319 characters. Each name stays far
// below the 255 that one path component may have, so only the total length is put to the test.
std::string longPath() {
  std::string path;
  for (int i = 0; i < 8; ++i)
    path += (i ? "/" : "") + std::string("folder-with-a-rather-long-name-number-") + char('0' + i);
  return path;  // well over 260 characters once under the temporary folder
}

TEST(Win32FileSystem, NamesOutsideAsciiAndBeyond260CharactersWork) {
  vxtest::TempFolder root;
  Win32FileSystem fs(root.path());
  const std::string deep = longPath();
  // Guards the test itself: with a shorter path it would pass without trying long names.
  ASSERT_GT(deep.size() + root.path().wstring().size(), 300u);
  // The second name is split into two literals because a hex escape takes in every hex digit that
  // follows: in \xA9es the e would become part of the escape.
  const std::string cases[] = {
      "plain.txt",
      "donn\xC3\xA9"
      "es/carte_\xC3\xA9t\xC3\xA9.dat",                         // données/carte_été.dat
      "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.bin",           // Карта.bin
      "\xE6\x97\xA5\xE6\x9C\xAC/\xE5\x90\x8D\xE5\x89\x8D.txt",  // 日本/名前.txt
      deep + "/last-file-in-a-deep-folder.bin",
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    // Make the parents one by one, as the applier does.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      // Cuts at each slash in turn, so a/b/c gives a and then a/b; the last component is left for
      // the file.
      std::string parent = path.substr(0, slash);
      // makeFolder fails on a folder that exists, so only absent ones are made.
      if (fs.stat(parent).type == NodeType::Absent) fs.makeFolder(parent);
    }
    const auto content = bytesOf("content of " + path);
    writeNew(fs, path, content);

    auto info = fs.stat(path);
    EXPECT_EQ(info.type, NodeType::File);
    EXPECT_EQ(info.size, content.size());
    EXPECT_FALSE(info.readOnly);
    EXPECT_EQ(readAll(fs, path), content);

    // The name on disk is the UTF-16 form of the UTF-8 path, seen by the plain wide API.
    std::wstring wide(path.size(), L'\0');
    // UTF-16 never needs more units than UTF-8 has bytes, so a buffer of path.size() is enough; it
    // is then cut to the length really written.
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), wide.data(), int(wide.size())));
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    EXPECT_NE(GetFileAttributesW((L"\\\\?\\" + root.path().wstring() + L"\\" + wide).c_str()), INVALID_FILE_ATTRIBUTES);

    const std::string parent = vxapply::parentPath(path);
    // Takes what follows the parent and its slash: for a/b the parent is a and the name starts at
    // 2. With no parent the whole path is the name.
    const std::string name = path.substr(parent.empty() ? 0 : parent.size() + 1);
    auto names = fs.list(parent);
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());

    fs.move(path, path + ".moved");
    EXPECT_EQ(fs.stat(path).type, NodeType::Absent);
    EXPECT_EQ(readAll(fs, path + ".moved"), content);
    fs.removeFile(path + ".moved");
    EXPECT_EQ(fs.stat(path + ".moved").type, NodeType::Absent);
  }
  // The empty path stands for the root folder.
  fs.flushFolder("");
  fs.flushFolder(deep);
  // The deepest folder is empty by now, as its only file was moved and then removed. The folders
  // above it go with the temporary folder.
  fs.removeFolder(deep);
  EXPECT_EQ(fs.stat(deep).type, NodeType::Absent);
}

// Each operation must fail with its own kind of FsFailure, and the files must be unchanged
// afterwards.
TEST(Win32FileSystem, FailuresKeepTheirWindowsMeaning) {
  vxtest::TempFolder root;
  Win32FileSystem fs(root.path());
  fs.makeFolder("sub");
  writeNew(fs, "sub/a", bytesOf("a"));
  writeNew(fs, "b", bytesOf("b"));
  writeNew(fs, "locked", bytesOf("locked"));
  writeNew(fs, "readonly", bytesOf("readonly"));
  fs.setReadOnly("readonly", true);

  struct Case {
    const char* name;
    std::function<void()> operation;
    FsFailure expected;
  };
  // The operations run only in the loop below, one after another on the same files. They can share
  // them because each is expected to fail: b, for example, must still be there after the refused
  // move onto sub/a.
  const Case cases[] = {
      {"create over a file", [&] { fs.createNew("b"); }, FsFailure::AlreadyExists},
      {"move onto a file", [&] { fs.move("b", "sub/a"); }, FsFailure::AlreadyExists},
      {"make an existing folder", [&] { fs.makeFolder("sub"); }, FsFailure::AlreadyExists},
      {"open a missing file", [&] { fs.openRead("missing"); }, FsFailure::NotFound},
      {"remove a missing file", [&] { fs.removeFile("missing"); }, FsFailure::NotFound},
      {"remove a folder that holds a file", [&] { fs.removeFolder("sub"); }, FsFailure::NotEmpty},
      {"remove a read-only file", [&] { fs.removeFile("readonly"); }, FsFailure::AccessDenied},
      {"read a file held without sharing",
       [&] {
         // The lock ends with the lambda, also when the exception passes through, so the next case
         // finds the file free again.
         Locked l(root / L"locked");
         fs.openRead("locked");
       },
       FsFailure::InUse},
      {"move a file held without sharing",
       [&] {
         Locked l(root / L"locked");
         fs.move("locked", "x");
       },
       FsFailure::InUse},
      {"remove a file held without sharing",
       [&] {
         Locked l(root / L"locked");
         fs.removeFile("locked");
       },
       FsFailure::InUse},
      {"create in a missing folder", [&] { fs.createNew("missing/new"); }, FsFailure::NotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.operation), c.expected) << c.name;

  // Nothing was changed by the failures.
  EXPECT_EQ(readAll(fs, "b"), bytesOf("b"));
  EXPECT_EQ(readAll(fs, "sub/a"), bytesOf("a"));
  EXPECT_EQ(readAll(fs, "locked"), bytesOf("locked"));
  EXPECT_EQ(fs.stat("missing").type, NodeType::Absent);
  // A path whose parent is missing too is reported as absent and does not throw.
  EXPECT_EQ(fs.stat("missing/deeper").type, NodeType::Absent);
  EXPECT_EQ(fs.stat("x").type, NodeType::Absent);
}

// Small reads come from a window of the file read at once; any mix of sizes and places gives the
// file's bytes, and nothing past its end.
TEST(Win32FileSystem, ReadsOfAnySizeAnywhereGiveTheFilesBytes) {
  vxtest::TempFolder root;
  Win32FileSystem fs(root.path());
  // 716813 bytes: two full stretches of 256 KiB and a third of 192525, so the file does not end on
  // a boundary.
  std::vector<uint8_t> content(700 * 1024 + 13);
  // Bytes 256 KiB apart differ by 32 (modulo 256), so data taken from the neighbouring window
  // cannot pass for the right one.
  for (size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 2654435761u >> 13);
  writeNew(fs, "f", content);
  auto file = fs.openRead("f");
  ASSERT_EQ(file->size(), content.size());
  struct Read {
    uint64_t offset;
    size_t size;
  };
  const uint64_t window = 256 * 1024, end = content.size();
  // Chosen around the edges of a 256 KiB window: window - 3 with 6 bytes takes three from each
  // side, 300000 bytes are more than a window holds, and end - window - 5 with window + 5 stops
  // exactly at the end. Offsets also jump backwards, so a window already read must be replaced
  // correctly.
  const Read reads[] = {
      {0, 1},           {1, 7},           {window - 3, 6},     {window, 4096}, {5, 300000},
      {end - 1, 1},     {end - 100, 100}, {window * 2 - 1, 2}, {100, 10},      {end - window - 5, window + 5},
      {0, size_t(end)}, {window + 1, 1},
  };
  for (const Read& r : reads) {
    // A fresh buffer for each read, so bytes left by an earlier one cannot hide a short read.
    std::vector<uint8_t> got(r.size);
    file->readAt(r.offset, got.data(), got.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), content.begin() + r.offset)) << r.offset << "+" << r.size;
  }
  uint8_t byte;
  // Offset end is the first byte outside the file, so even a single byte must throw.
  EXPECT_THROW(file->readAt(end, &byte, 1), FsError);
}

TEST(Win32FileSystem, ReadOnlyIsTheWindowsAttribute) {
  vxtest::TempFolder root;
  Win32FileSystem fs(root.path());
  writeNew(fs, "f", bytesOf("f"));
  fs.setReadOnly("f", true);
  EXPECT_TRUE(fs.stat("f").readOnly);
  // Asks Windows directly; stat and setReadOnly agreeing with each other would not prove that the
  // attribute is on the file.
  EXPECT_TRUE(GetFileAttributesW((root / L"f").c_str()) & FILE_ATTRIBUTE_READONLY);
  // A read-only file may still be moved aside, as the transaction does with it.
  fs.move("f", "g");
  // The attribute moves along with the file.
  EXPECT_TRUE(fs.stat("g").readOnly);
  // Has to come before removeFile, which refuses a read-only file with AccessDenied.
  fs.setReadOnly("g", false);
  EXPECT_FALSE(fs.stat("g").readOnly);
  EXPECT_FALSE(GetFileAttributesW((root / L"g").c_str()) & FILE_ATTRIBUTE_READONLY);
  fs.removeFile("g");
}

TEST(Win32FileSystem, RootIsNormalisedAndFreeSpaceIsTheVolumes) {
  vxtest::TempFolder root;
  std::wstring slashed = root.path().wstring() + L"\\";
  // Gives the root in an unusual form, with forward slashes and one at the end: C:\T\x becomes
  // C:/T/x/.
  std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
  Win32FileSystem fs(slashed);
  fs.makeFolder("a");
  writeNew(fs, "a/b", bytesOf("b"));
  // Looks under the root as first spelled, so the file must have landed in that same folder.
  EXPECT_NE(GetFileAttributesW((root / L"a\\b").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(fs.stat("").type, NodeType::Folder);

  ULARGE_INTEGER available;
  // The second argument receives the bytes available to the caller, which quotas can make fewer
  // than the volume's total free bytes.
  ASSERT_TRUE(GetDiskFreeSpaceExW((root.path().wstring() + L"\\").c_str(), &available, nullptr, nullptr));
  uint64_t ours = fs.freeSpace();
  EXPECT_GT(ours, 0u);
  // Other programs write meanwhile; the two readings agree within a few MiB.
  uint64_t theirs = available.QuadPart;
  // The values are unsigned, so the smaller is taken from the larger to keep the difference from
  // wrapping. The bound is 64 << 20 bytes, or 64 MiB.
  EXPECT_LT(ours > theirs ? ours - theirs : theirs - ours, uint64_t(64) << 20);
}

}  // namespace
