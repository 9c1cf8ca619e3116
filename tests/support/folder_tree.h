// Game folders as values: written to disk for a test and read back whole, so a test compares every
// name, byte, folder and read-only flag at once.
#pragma once
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "tests/support/temp_folder.h"

namespace vxapply::testing {

struct Node {
  bool folder = false;
  std::string content;
  bool readOnly = false;
  bool operator==(const Node& o) const { return folder == o.folder && content == o.content && readOnly == o.readOnly; }
};

inline Node file(std::string content, bool readOnly = false) { return Node{false, std::move(content), readOnly}; }
inline Node folderNode() { return Node{true, {}, false}; }

// Relative paths with '/', as in a patch.
using Tree = std::map<std::string, Node>;

// The tree with every parent folder listed.
Tree withParents(Tree tree);
void writeTree(const std::filesystem::path& root, const Tree& tree);
// Links are read as "link to <target>", FIFOs and devices as "special file", never followed or opened.
Tree readTree(const std::filesystem::path& root);

void PrintTo(const Node& node, std::ostream* out);

using vxtest::TempFolder;

}  // namespace vxapply::testing
