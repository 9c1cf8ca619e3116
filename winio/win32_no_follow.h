// Finding entries below the game folder without ever following a link, junction, mount point or
// other reparse point. The root is opened once (it may itself be a link: the player's choice);
// below it every component is opened relative to the handle of its checked parent, and each
// handle is checked before anything is done through it.
//
// Two checks, because the two platforms differ:
// - Windows opens a reparse point itself when asked to (FILE_OPEN_REPARSE_POINT), and its
//   attribute then says what it is.
// - Wine 8 ignores that request and always follows the unix symlinks it maps links onto. Only a
//   link to a folder shows FILE_ATTRIBUTE_REPARSE_POINT, and only to path queries, never on a
//   handle; a link to a file shows nothing; a dangling link cannot be opened and is not listed.
//   But a handle's name (its object name, as GetFinalPathNameByHandle gives it) is the resolved
//   unix path, so a handle whose name is not its checked parent's name and the component went
//   through a link. On Windows the same comparison also catches a link swapped in on the way.
// And Wine's path operations (MoveFileEx, DeleteFile, RemoveDirectory, SetFileAttributes) act on
// a link's target, never on the link; so every change is made through a checked handle.
// Only files on a disk are files: a FIFO or device under Wine opens for its attributes without
// blocking and shows as a pipe or character device to GetFileType.
#pragma once
#include <windows.h>

#include <string>

#include "patchapply/file_system.h"
#include "winio/handle.h"

namespace vxwinio {

// Every entry is opened sharing everything, so no other program is locked out by our looking.
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A Windows error thrown as FsError, with the file system's failure for it.
[[noreturn]] void fail(const char* operation, const std::string& path, DWORD error = GetLastError());

enum class EntryKind {
  Absent,       // nothing there, or a file on the way to it
  File,         // a regular file
  Folder,       // a plain folder
  Foreign,      // a reparse point (Windows), and the handle is that entry itself
  Untouchable,  // a link that was followed (Wine), whose handle is its target, or no file of a
                // disk (a FIFO or device under Wine): nothing is ever done through the handle
};

struct Entry {
  EntryKind kind = EntryKind::Absent;
  Handle handle;  // attributes only; valid unless Absent
  DWORD attributes = 0;
  std::wstring where;  // the name the system gives the handle, once checked
};

// A name whose file is deleted but still held by someone (Windows keeps it until then).
constexpr LONG kDeletePending = static_cast<LONG>(0xC0000056);  // STATUS_DELETE_PENDING

// What Wine answers for opening a dangling link, which no listing shows either.
constexpr LONG kNoSuchFile = static_cast<LONG>(0xC000000F);  // STATUS_NO_SUCH_FILE

// NTSTATUS of a failed open, as the Win32 error the rest of the engine maps.
DWORD win32Error(LONG status);

class NoFollowRoot {
 public:
  // Throws FsError when the root is no folder or cannot be opened.
  explicit NoFollowRoot(const std::wstring& root);

  // The entry at a '/'-separated UTF-8 path ("" for the root). Throws FsError for a path that is
  // not a sequence of plain names, or when a component cannot be inspected.
  Entry find(const std::string& path) const;
  // The folder a path's last component lives in, and that component; throws FsError(Foreign or
  // NotFound) unless the parent is a plain folder.
  Entry findParent(const std::string& path, std::wstring* leaf) const;

  // Opens or creates `name` in a checked folder, never following a link at it. Returns the status.
  LONG openIn(const Entry& folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
              ULONG options, Handle* out) const;
  // A second handle to the same checked entry, with the access an operation needs.
  Handle reopen(const Entry& entry, ACCESS_MASK access, ULONG share, const std::string& path) const;

  // What a handle just opened as `leaf` in a checked folder is.
  Entry check(Handle handle, const Entry& folder, const std::wstring& leaf) const;

 private:
  // Whether a handle is the entry `leaf` in a checked folder, not something a link led to; its
  // name as the system gives it goes to `name`.
  bool isIn(HANDLE handle, const Entry& folder, const std::wstring& leaf, std::wstring* name) const;

  Handle root_;
  std::wstring name_;  // the root's handle name, which every name below it must start with
};

}  // namespace vxwinio
