// Picks the old files a new file's delta should read: the file at the same path when there was
// one, and for new, renamed, split or merged files the old files most alike in content or name.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "patchformat/manifest.h"
#include "patchkit/folder_scan.h"
#include "patchkit/sketch_index.h"

namespace vxbuild {

class SourcePicker {
 public:
  SourcePicker(const std::vector<FolderScan>& olds, const FolderScan& newer);
  // About what a picker of these releases holds.
  static uint64_t memoryFor(const std::vector<FolderScan>& olds, const FolderScan& newer);

  // Sources for `newFile`, usable in every release of releaseMask (bit r: old release r).
  // samePath: the old content at the file's own path, if that was a file. Old files first, then
  // at most one new file given to addNew, when it holds content that the old ones lack.
  std::vector<vxpatch::DeltaSource> pick(const ScannedNode& newFile, const vxpatch::Hash256* samePath,
                                         uint64_t releaseMask) const;
  // The applier makes the new release's files in path order: newFile, and every new file before
  // it, are made before any file picked for after this call.
  void addNew(const ScannedNode& newFile);

  // More sources for a group of new files made by one delta beside the sources it has, at most
  // `room` of them and `byteRoom` bytes in all: the old files (in every release of releaseMask) and
  // the new files made before firstPath that hold most of the group's windows its sources lack.
  std::vector<vxpatch::DeltaSource> moreForGroup(const std::vector<const ScannedNode*>& members,
                                                 const std::vector<vxpatch::DeltaSource>& sources, uint64_t releaseMask,
                                                 const std::string& firstPath, size_t room, uint64_t byteRoom) const;

 private:
  struct OldFile {
    const ScannedNode* node;
    uint64_t releases = 0;  // bit r: present with this content in old release r
  };
  std::vector<OldFile> files_;
  std::map<std::pair<std::string, vxpatch::Hash256>, size_t> byPathAndHash_;
  SketchIndex bySketchValue_;                                    // into files_
  std::unordered_map<std::string, std::vector<size_t>> byName_;  // case-folded last component
  std::vector<const ScannedNode*> newFiles_;                     // in path order
  uint32_t madeNew_ = 0;                                         // newFiles_ made so far
  SketchIndex newBySketchValue_;                                 // into newFiles_

  uint32_t newIndexOf(const std::string& path) const;  // of a file of the new release

  void addNewSource(const ScannedNode& newFile, std::vector<vxpatch::DeltaSource>& sources) const;
};

}  // namespace vxbuild
