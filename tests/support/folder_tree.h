// Files and folder trees as values: written to disk for a test and read back whole, so a test
// compares every name, byte, folder and read-only flag at once. Paths in a tree are relative, UTF-8,
// with '/', as in a patch. On Windows, files and folders go through the wide API with \\?\ paths,
// so they may lie deeper than MAX_PATH.
#pragma once
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>

namespace vxtest {

struct Node {
  bool folder = false;
  std::string content;
  bool readOnly = false;
  Node() = default;
  // A file's content on its own stands for the file, so a tree is written as {path, content} pairs.
  Node(std::string fileContent) : content(std::move(fileContent)) {}
  Node(const char* fileContent) : content(fileContent) {}
  bool operator==(const Node& o) const { return folder == o.folder && content == o.content && readOnly == o.readOnly; }
};

inline Node file(std::string content, bool readOnly = false) {
  Node node(std::move(content));
  node.readOnly = readOnly;
  return node;
}
inline Node folderNode() {
  Node node;
  node.folder = true;
  return node;
}

using Tree = std::map<std::string, Node>;

// The tree with every parent folder listed.
Tree withParents(Tree tree);
// Makes root and the tree below it.
void writeTree(const std::filesystem::path& root, const Tree& tree);
// Links are read as "link to <target>", FIFOs and devices as "special file", never followed or opened.
// On Windows, through \\?\ paths, a link is read as Wine shows it: as what it points to.
Tree readTree(const std::filesystem::path& root);

void PrintTo(const Node& node, std::ostream* out);
// The paths in which two trees differ, one a line, for a failure message short enough to read.
std::string describeDifference(const Tree& expected, const Tree& actual);

// A whole file; throws std::runtime_error when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Writes a file, making its folders; throws std::runtime_error when it cannot be written.
void writeFile(const std::filesystem::path& path, const std::string& content);
// Whether two files hold the same bytes, read in blocks (they may be many GiB).
bool sameFiles(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace vxtest
