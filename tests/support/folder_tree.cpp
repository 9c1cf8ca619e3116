/*
 * Completes, prints and compares trees held in memory, and compares two files on disk block by
 * block. Trees are ordered maps, so the missing and different paths come out sorted, followed by
 * the unexpected ones, sorted too.
 */
#include "tests/support/folder_tree.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace vxtest {

namespace fs = std::filesystem;

Tree withParents(Tree tree) {
  Tree parents;
  for (const auto& [path, node] : tree)
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
      parents[path.substr(0, slash)] = folderNode();
  // insert keeps nodes that the tree already has, so an entry given by the caller wins.
  // "a/b/c.txt" adds "a" and "a/b".
  tree.insert(parents.begin(), parents.end());
  return tree;
}

void PrintTo(const Node& node, std::ostream* out) {
  if (node.folder) {
    *out << "<folder>";
    return;
  }
  *out << '"' << (node.content.size() > 40 ? node.content.substr(0, 40) + "..." : node.content) << '"' << " ("
       << node.content.size() << " bytes" << (node.readOnly ? ", read-only)" : ")");
}

std::string describeDifference(const Tree& expected, const Tree& actual) {
  auto kind = [](const Node& node) { return std::string(node.folder ? "folder " : "file "); };
  std::string text;
  for (const auto& [path, node] : expected) {
    auto found = actual.find(path);
    if (found == actual.end())
      text += "missing " + kind(node) + path + "\n";
    else if (!(found->second == node))
      text += "different " + kind(node) + path + "\n";
  }
  for (const auto& [path, node] : actual)
    if (!expected.count(path)) text += "unexpected " + kind(node) + path + "\n";
  return text;
}

bool sameFiles(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(1 << 20), q(1 << 20);
  while (x && y) {
    x.read(p.data(), std::streamsize(p.size()));
    y.read(q.data(), std::streamsize(q.size()));
    if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), size_t(x.gcount())) != 0) return false;
  }
  // A file that cannot be opened ends the loop without eof, so the result is false, even when both
  // are missing.
  return x.eof() && y.eof();
}

}  // namespace vxtest
