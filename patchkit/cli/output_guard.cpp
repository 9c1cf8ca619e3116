#include "patchkit/cli/output_guard.h"

namespace fs = std::filesystem;

namespace vxcli {
namespace {

std::string quoted(const fs::path& p) { return "'" + p.u8string() + "'"; }

fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path full = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p).lexically_normal() : full;
}

// Resolved first: some platforms' equivalent() takes "dir/" and "dir" for two entries.
bool sameEntry(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(resolved(a), resolved(b), ec) && !ec;
}

// The input that `out` is or lies inside, if any: each existing folder above it is compared with
// the input as the same file-system entry, so links and case-insensitive names count too.
const fs::path* inputHolding(const std::vector<fs::path>& inputs, const fs::path& out) {
  for (fs::path p = resolved(out);; p = p.parent_path()) {
    for (const fs::path& input : inputs)
      if (sameEntry(p, input)) return &input;
    if (p == p.parent_path()) return nullptr;
  }
}

}  // namespace

void refuseRepeatedFolders(const std::vector<fs::path>& olds, const fs::path& newer) {
  for (size_t i = 0; i < olds.size(); ++i) {
    if (sameEntry(olds[i], newer))
      throw Refused(quoted(olds[i]) + " is given as an old release and as the new one (" + quoted(newer) + ")");
    for (size_t j = 0; j < i; ++j)
      if (sameEntry(olds[i], olds[j]))
        throw Refused(quoted(olds[j]) + " and " + quoted(olds[i]) + " are the same old release folder");
  }
}

void refuseOverwriting(const std::vector<fs::path>& inputs, const Outputs& outputs) {
  std::vector<fs::path> all = outputs.files;
  all.insert(all.end(), outputs.scratch.begin(), outputs.scratch.end());
  for (size_t i = 0; i < all.size(); ++i) {
    if (const fs::path* input = inputHolding(inputs, all[i]))
      throw Refused("the output " + quoted(all[i]) +
                    (sameEntry(all[i], *input) ? " is the input " : " is inside the input ") + quoted(*input) +
                    "; write it somewhere else");
    for (size_t j = 0; j < i; ++j)
      if (resolved(all[i]) == resolved(all[j]))
        throw Refused(quoted(all[j]) + " and " + quoted(all[i]) + " would be written to one path");
  }
  if (outputs.force) return;
  for (const fs::path& out : outputs.files) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(out, ec)))
      throw Refused(quoted(out) + " already exists; add --force to replace it");
  }
}

}  // namespace vxcli
