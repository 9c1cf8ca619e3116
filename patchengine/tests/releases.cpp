#include "patchengine/tests/releases.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "patchengine/tests/engine_test_files.h"

namespace engine_test {

const char* const kLargeFile = "data/map01.dat";
const char* const kAccentedFile =
    "donn\xC3\xA9"
    "es/carte_\xC3\xA9t\xC3\xA9.dat";  // données/carte_été.dat
const char* const kDeepFile =
    "deep/a-folder-name-of-forty-characters-01/a-folder-name-of-forty-characters-02/level.bin";

namespace {

std::wstring longForm(const std::wstring& root, const std::string& path) {
  std::wstring full = root.rfind(L"\\\\?\\", 0) == 0 ? root : L"\\\\?\\" + root;
  if (path.empty()) return full;
  std::wstring wide = widen(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return full + L"\\" + wide;
}

std::string narrow(const std::wstring& wide) {
  std::string text(wide.size() * 4, '\0');
  text.resize(
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), int(text.size()), nullptr, nullptr));
  return text;
}

void makeFolders(const std::wstring& root, const std::string& path) {
  for (size_t slash = 0; slash != std::string::npos;) {
    slash = path.find('/', slash + 1);
    std::string prefix = path.substr(0, slash);
    if (!CreateDirectoryW(longForm(root, prefix).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error("cannot make a test folder");
  }
}

void readInto(const std::wstring& root, const std::string& folder, FolderTree& tree) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((longForm(root, folder) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::string path = (folder.empty() ? "" : folder + "/") + narrow(name);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      tree.folders.insert(path);
      readInto(root, path, tree);
    } else {
      tree.files[path] = readFile(longForm(root, path));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

void changeEvery(std::vector<uint8_t>& bytes, size_t stride, uint8_t delta) {
  for (size_t i = stride / 2; i < bytes.size(); i += stride) bytes[i] = uint8_t(bytes[i] + delta);
}

}  // namespace

std::wstring widen(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), int(wide.size())));
  return wide;
}

// The root and every folder above it that is missing yet.
void makeRoot(const std::wstring& root) {
  for (size_t slash = root.find(L'\\', 3);; slash = root.find(L'\\', slash + 1)) {
    std::wstring prefix = L"\\\\?\\" + root.substr(0, slash);
    if (!CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error("cannot make a test folder");
    if (slash == std::wstring::npos) return;
  }
}

void writeTree(const std::wstring& root, const FolderTree& tree) {
  makeRoot(root);
  for (const std::string& folder : tree.folders) makeFolders(root, folder);
  for (const auto& [path, bytes] : tree.files) {
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) makeFolders(root, path.substr(0, slash));
    writeFile(longForm(root, path), bytes);
  }
}

FolderTree readTree(const std::wstring& root) {
  FolderTree tree;
  readInto(root, "", tree);
  return tree;
}

std::string describeDifference(const FolderTree& expected, const FolderTree& actual) {
  std::string text;
  for (const auto& [path, bytes] : expected.files) {
    auto found = actual.files.find(path);
    if (found == actual.files.end())
      text += "missing file " + path + "\n";
    else if (found->second != bytes)
      text += "different file " + path + "\n";
  }
  for (const auto& [path, bytes] : actual.files)
    if (!expected.files.count(path)) text += "unexpected file " + path + "\n";
  for (const std::string& folder : expected.folders)
    if (!actual.folders.count(folder)) text += "missing folder " + folder + "\n";
  for (const std::string& folder : actual.folders)
    if (!expected.folders.count(folder)) text += "unexpected folder " + folder + "\n";
  return text;
}

// Every folder on the way to a file is listed too, as readTree reports them.
static void addParents(FolderTree& tree) {
  for (const auto& entry : tree.files)
    for (size_t slash = entry.first.find('/'); slash != std::string::npos; slash = entry.first.find('/', slash + 1))
      tree.folders.insert(entry.first.substr(0, slash));
}

FolderTree oldRelease() {
  FolderTree tree;
  tree.files["vxsim.dll"] = noise(300 << 10, 1);
  tree.files[kLargeFile] = noise(3 << 20, 2);
  tree.files["data/removed.txt"] = std::vector<uint8_t>(5000, 'r');
  tree.files["relnotes.txt"] = std::vector<uint8_t>(2000, 'o');
  tree.files[kAccentedFile] = noise(40 << 10, 3);
  tree.files[kDeepFile] = noise(20 << 10, 4);
  tree.files["unchanged.bin"] = noise(10 << 10, 5);
  tree.folders.insert("old-empty-folder");
  addParents(tree);
  return tree;
}

FolderTree newRelease() {
  FolderTree tree = oldRelease();
  changeEvery(tree.files["vxsim.dll"], 4096, 1);
  changeEvery(tree.files[kLargeFile], 65536, 3);
  tree.files[kLargeFile].resize((3 << 20) + 12345, 9);
  tree.files.erase("data/removed.txt");
  tree.files["data/added.bin"] = noise(70 << 10, 6);
  tree.files["relnotes.txt"] = std::vector<uint8_t>(2100, 'n');
  changeEvery(tree.files[kAccentedFile], 1000, 7);
  changeEvery(tree.files[kDeepFile], 500, 11);
  tree.folders.erase("old-empty-folder");
  tree.folders.insert("saves");
  addParents(tree);
  return tree;
}

}  // namespace engine_test
