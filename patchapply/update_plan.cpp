#include "patchapply/update_plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "patchapply/kept_files.h"
#include "patchapply/staged_writer.h"
#include "patchformat/patch_path.h"

namespace vxapply {
namespace {

struct Intent {
  bool removeFile = false;
  bool removeFolder = false;
  bool makeFolder = false;
  bool put = false;
  bool replaces = false;
  bool readOnly = false;
  size_t oldState = 0;
};

Intent intentFor(vxpatch::Change change, const PathState& state) {
  using vxpatch::Change;
  Intent intent;
  intent.oldState = state.oldState;
  bool isFile = state.node.type == NodeType::File;
  intent.readOnly = isFile && state.node.readOnly;
  switch (change) {
    case Change::Keep:
      break;
    case Change::Patch:
      intent.put = intent.replaces = true;
      break;
    case Change::Add:
      intent.put = true;
      break;
    case Change::Remove:
      intent.removeFile = true;
      break;
    case Change::MakeDir:
      intent.makeFolder = true;
      break;
    case Change::RemoveDir:
      intent.removeFolder = true;
      break;
    case Change::FileToDir:
      intent.removeFile = intent.makeFolder = true;
      break;
    case Change::DirToFile:
      intent.removeFolder = intent.put = true;
      break;
  }
  return intent;
}

// The first old source of the delta that the folder does not hold as the patch expects, or null.
const vxpatch::DeltaSource* unusableSource(const vxpatch::OldState& old, FolderSurvey& survey) {
  for (const vxpatch::DeltaSource& source : old.sources)
    if (source.from == vxpatch::SourceFrom::Old && !survey.holds(source)) return &source;
  return nullptr;
}

size_t entryIndex(const std::vector<vxpatch::Entry>& entries, const std::string& path) {
  auto it = std::lower_bound(entries.begin(), entries.end(), path,
                             [](const vxpatch::Entry& e, const std::string& p) { return e.path < p; });
  return size_t(it - entries.begin());
}

std::string unusableMessage(const std::string& path, const std::string& source) {
  return "The file " + path + " cannot be updated because " + source +
         ", which it is made from, is missing or changed; it is left unchanged.";
}

}  // namespace

uint64_t saturatingAdd(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

UpdatePlan planUpdate(const vxpatch::Manifest& manifest, FileSystem& fs, FolderSurvey& survey) {
  const std::vector<vxpatch::Entry>& entries = manifest.entries;
  UpdatePlan plan;
  std::vector<Intent> intents(entries.size());
  std::vector<bool> alreadyNew(entries.size());

  // Folders that will not be there for their contents, because they were skipped with a warning.
  std::set<std::string> noFolder;
  bool allKeptFound = true;
  for (size_t k = 0; k < entries.size(); ++k) {
    const vxpatch::Entry& entry = entries[k];
    if (noFolder.count(parentPath(entry.path))) {
      if (entry.newKind == vxpatch::NodeKind::Directory) noFolder.insert(entry.path);
      allKeptFound &= !vxpatch::isKeptFile(entry);
      continue;
    }
    PathState state = survey.identify(entry);
    alreadyNew[k] = state.found == Found::New;
    allKeptFound &= alreadyNew[k] || !vxpatch::isKeptFile(entry);
    switch (state.found) {
      case Found::New:
        break;
      case Found::Missing:
        // A folder the new release needs is simply made; a missing file cannot be patched.
        if (entry.newKind == vxpatch::NodeKind::Directory)
          intents[k].makeFolder = true;
        else
          plan.warnings.push_back(
              Warning{kFileMissing, entry.path,
                      "The file " + entry.path + " is missing, so it cannot be updated; it stays missing."});
        break;
      case Found::Unknown:
        plan.warnings.push_back(
            Warning{kUnknownState, entry.path,
                    "The file " + entry.path + " is not a version this update knows; it is left unchanged."});
        break;
      case Found::Old: {
        const vxpatch::OldState& old = entry.oldStates[state.oldState];
        Intent intent = intentFor(vxpatch::changeFrom(entry, old), state);
        if (intent.put) {
          if (const vxpatch::DeltaSource* source = unusableSource(old, survey)) {
            plan.warnings.push_back(Warning{kSourceUnusable, entry.path, unusableMessage(entry.path, source->path)});
            break;
          }
        }
        intents[k] = intent;
        break;
      }
    }
    bool willBeFolder = state.node.type == NodeType::Folder || intents[k].makeFolder;
    if (entry.newKind == vxpatch::NodeKind::Directory && !willBeFolder) noFolder.insert(entry.path);
  }
  // A kept file found as released was told apart by a few bytes only: all of them together are
  // proven before anything is written. Where one is missing or changed it has its warning, and
  // the others stay as they are either way.
  if (allKeptFound && !keptFilesProven(manifest, survey)) throw WrongContent(kKeptFilesChanged);

  // A folder goes only once everything in it goes; children sort after their folder, so walking
  // backwards decides them first.
  std::map<std::string, size_t> byKey;
  for (size_t k = 0; k < entries.size(); ++k) byKey.emplace(vxpatch::caseFoldKey(entries[k].path), k);
  auto goesAway = [&](size_t k) {
    const Intent& i = intents[k];
    return (i.removeFile && !i.makeFolder) || (i.removeFolder && !i.put);
  };
  for (size_t k = entries.size(); k-- > 0;) {
    Intent& intent = intents[k];
    if (!intent.removeFolder) continue;
    const std::string& path = entries[k].path;
    bool foreign = false, allGo = true;
    for (const std::string& name : fs.list(path)) {
      auto child = byKey.find(vxpatch::caseFoldKey(joinPath(path, name)));
      if (child == byKey.end()) foreign = true;
      if (child == byKey.end() || !goesAway(child->second)) allGo = false;
    }
    if (allGo) continue;
    intent.removeFolder = false;
    if (intent.put) {
      intent.put = false;
      plan.warnings.push_back(
          Warning{kUnknownState, path,
                  "The folder " + path + " still holds files, so it cannot become a file; it is left unchanged."});
    } else if (foreign) {
      plan.warnings.push_back(
          Warning{kFolderKept, path, "The folder " + path + " holds files this update does not know; it is kept."});
    }
  }

  // A delta that reads new files needs each of them made in this run or already there. Its new
  // sources are entries before it, so walking forwards finds their fate settled.
  for (size_t k = 0; k < entries.size(); ++k) {
    if (!intents[k].put) continue;
    for (const vxpatch::DeltaSource& source : entries[k].oldStates[intents[k].oldState].sources) {
      if (source.from != vxpatch::SourceFrom::New) continue;
      size_t j = entryIndex(entries, source.path);
      if (intents[j].put || alreadyNew[j]) continue;
      plan.warnings.push_back(Warning{kSourceUnusable, entries[k].path, unusableMessage(entries[k].path, source.path)});
      intents[k] = Intent{};
      break;
    }
  }

  // Removals first, folders emptied before they go and made before they are filled.
  auto add = [&](StepKind kind, size_t k) {
    Step step;
    step.kind = kind;
    step.path = entries[k].path;
    if (kind == StepKind::PutFile) {
      step.replaces = intents[k].replaces;
      step.wasReadOnly = intents[k].replaces && intents[k].readOnly;
      plan.staged.push_back(StagedFile{plan.steps.size(), k, intents[k].oldState});
      plan.stagedBytes = saturatingAdd(plan.stagedBytes, entries[k].newSize);
      const vxpatch::OldState& old = entries[k].oldStates[intents[k].oldState];
      plan.scratchBytes = std::max(plan.scratchBytes, manifest.blobs[old.blob].scratch);
    } else if (kind == StepKind::RemoveFile) {
      step.wasReadOnly = intents[k].readOnly;
    }
    plan.steps.push_back(std::move(step));
    plan.originals.push_back(survey.node(entries[k].path));
  };
  for (size_t k = 0; k < entries.size(); ++k)
    if (intents[k].removeFile) add(StepKind::RemoveFile, k);
  for (size_t k = entries.size(); k-- > 0;)
    if (intents[k].removeFolder) add(StepKind::RemoveFolder, k);
  for (size_t k = 0; k < entries.size(); ++k)
    if (intents[k].makeFolder) add(StepKind::MakeFolder, k);
  for (size_t k = 0; k < entries.size(); ++k)
    if (intents[k].put) add(StepKind::PutFile, k);
  return plan;
}

}  // namespace vxapply
