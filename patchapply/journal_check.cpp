#include "patchapply/journal_check.h"

#include <algorithm>

#include "patchapply/folder_transaction.h"
#include "patchformat/patch_path.h"

namespace vxapply {
namespace {

// Every entry of a patch that was read keeps the path rules and none uses the updater's names, so
// naming an entry would do; the rules come first so that the reason never quotes a hostile path.
std::string stepDistrust(const Step& step, const vxpatch::Manifest& manifest) {
  std::string unsafe = vxpatch::checkPatchPath(step.path);
  if (!unsafe.empty()) return "a step names an unsafe path (" + unsafe + ")";
  const vxpatch::Entry* entry = vxpatch::findEntry(manifest, step.path);
  if (!entry) return "a step names " + step.path + ", which the patch does not have";
  bool putsFile = step.kind == StepKind::PutFile, makesFolder = step.kind == StepKind::MakeFolder;
  if ((putsFile && entry->newKind != vxpatch::NodeKind::File) ||
      (makesFolder && entry->newKind != vxpatch::NodeKind::Directory))
    return "a step does not fit the patch's entry " + step.path;
  return {};
}

// The number in a work-folder name "new-N", "old-N" or "scratch-N", written as we write it.
bool numbered(const std::string& name, const std::string& prefix, size_t& n) {
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  std::string digits = name.substr(prefix.size());
  if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return false;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  n = std::stoul(digits);
  return true;
}

// A scratch file only ever holds what a decoder derived from old content: a run cut off while
// decoding leaves it, and tidying removes it.
bool accountedFor(const std::string& name, const std::vector<Step>& steps) {
  size_t i = 0;
  if (numbered(name, "new-", i)) return i < steps.size() && steps[i].kind == StepKind::PutFile;
  if (numbered(name, "old-", i))
    return i < steps.size() &&
           (steps[i].kind == StepKind::RemoveFile || (steps[i].kind == StepKind::PutFile && steps[i].replaces));
  return numbered(name, "scratch-", i);
}

}  // namespace

std::string journalDistrust(FileSystem& fs, const JournalContents& journal, const vxpatch::Manifest& manifest) {
  if (!journal.readable) return "its journal is missing or unreadable";
  if (journal.patch != patchIdentity(manifest)) return "its journal was written by another patch";
  for (const Step& step : journal.steps) {
    std::string why = stepDistrust(step, manifest);
    if (!why.empty()) return "its journal cannot be trusted: " + why;
  }
  for (const std::string& name : fs.list(kWorkFolder)) {
    std::string path = joinPath(kWorkFolder, name);
    if (fs.stat(path).type != NodeType::File) return "it holds " + path + ", which is not a plain file";
    if (name != kJournalName && !accountedFor(name, journal.steps))
      return "it holds " + path + ", which its journal does not account for";
  }
  return {};
}

}  // namespace vxapply
