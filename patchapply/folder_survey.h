// What a game folder holds, compared with a patch's releases. Contents are hashed only when a
// size matches one the patch knows, and each file at most once.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "patchapply/file_hashing.h"
#include "patchapply/file_system.h"
#include "patchformat/manifest.h"

namespace vxapply {

enum class Found {
  New,      // already as in the new release
  Old,      // one of the entry's known old states
  Missing,  // absent, but no release without the new content had it absent
  Unknown,  // something the patch does not know
};

struct PathState {
  Found found = Found::Unknown;
  size_t oldState = 0;  // Found::Old: index into Entry::oldStates
  NodeInfo node;        // what is on disk
};

class FolderSurvey {
 public:
  // stillReading is called after every 16 MiB hashed, on the calling thread, so a long survey can be
  // followed and stopped.
  explicit FolderSurvey(FileSystem& fs, std::function<void()> stillReading = {}) : fs_(fs) {
    progress_.call = std::move(stillReading);
  }
  // Hashes at once, on several threads, every file that identify or holds could hash for this
  // manifest, so that they find the hashes ready; without it they hash one file at a time.
  void hashAhead(const vxpatch::Manifest& manifest);
  PathState identify(const vxpatch::Entry& entry);
  // Whether the file at the source's path has its size and (possibly short) hash.
  bool holds(const vxpatch::DeltaSource& source);
  NodeInfo node(const std::string& path);
  // The full SHA-256 of the file at path, read once however often it is asked for.
  vxpatch::Hash256 hashOf(const std::string& path);

 private:
  bool matches(const NodeInfo& node, const std::string& path, vxpatch::NodeKind kind, uint64_t size,
               const vxpatch::Hash256& hash, uint8_t hashBytes);
  void addWanted(const std::string& path, uint64_t size, std::vector<std::pair<std::string, uint64_t>>& wanted);
  FileSystem& fs_;
  HashProgress progress_;
  std::map<std::string, NodeInfo> nodes_;
  std::map<std::string, vxpatch::Hash256> hashes_;
};

}  // namespace vxapply
