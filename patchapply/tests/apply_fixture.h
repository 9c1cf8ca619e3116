// The releases most apply tests use: every kind of change, read-only files and names outside ASCII,
// and an observer that records its calls and can answer Stop at any of them.
#pragma once
#include <string>
#include <vector>

#include "tests/support/folder_tree.h"
#include "patch_builder.h"
#include "patchapply/apply.h"
#include "patchformat/byte_source.h"

namespace vxapply::testing {

// Deterministic bytes that look like a binary, and a later release of them with scattered edits.
std::string binaryRelease(size_t size, unsigned release);

Tree oldGame();
Tree newGame();
// The patch from oldGame() to newGame(), built once.
const std::vector<uint8_t>& gamePatch();

// The game patch, but its kept file unchanged.txt is told apart by the first kMinKeptHashBytes
// bytes of `lookalike`'s hash, as if the two shared them by chance; the listing hash stays the
// release's.
std::vector<uint8_t> keptFileSharingAShortHashWith(const std::string& lookalike);

class Recorder : public ApplyObserver {
 public:
  std::vector<std::string> calls;
  size_t stopAt = 0;  // 1-based; 0: never
  Answer warningAnswer = Answer::Continue;
  std::vector<Warning> warnings;
  std::vector<double> progress;

  Answer verifying(uint64_t, uint64_t) override { return note("verifying"); }
  Answer searching() override { return note("searching"); }
  Answer warning(const Warning& w) override {
    warnings.push_back(w);
    Answer a = note(std::string("warning ") + w.kind.code + " " + w.path);
    return a == Answer::Stop ? a : warningAnswer;
  }
  Answer fileCount(size_t n) override { return note("count " + std::to_string(n)); }
  Answer fileBegin(const std::string& path) override { return note("begin " + path); }
  Answer fileProgress(double f) override {
    progress.push_back(f);
    return note("progress");
  }
  Answer fileDone() override { return note("done"); }
  Answer corruptPatch(const std::string& text) override { return note("corrupt " + text); }
  Answer error(const std::string& text) override { return note("error " + text); }

  size_t count(const std::string& prefix) const;

 private:
  Answer note(std::string call) {
    calls.push_back(std::move(call));
    return calls.size() == stopAt ? Answer::Stop : Answer::Continue;
  }
};

ApplyResult applyTo(const std::filesystem::path& folder, const std::vector<uint8_t>& patch, ApplyObserver& observer,
                    FileSystem* through = nullptr);

}  // namespace vxapply::testing
