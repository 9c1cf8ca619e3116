// The product file: the per-game values of an update .exe, stamped into the launcher it carries.
// A tiny format of our own, `key = value` lines (see productTemplate()): no parser for INI or TOML
// is packaged in Debian for MinGW as well as natively, and these few keys need no more.
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vxpack {

// Every problem found in a product file, one a line, each with the file's name and line number.
struct ProductError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The values, texts in Windows-1252 as the launcher takes them, every limit checked.
struct Product {
  std::string title;    // the game's window title, and its key under the company key
  std::string company;  // the key under HKLM\SOFTWARE
  std::string ftp;      // "FTP" default
  std::string exe;      // "EXE" default: the App Paths entry naming the game's executable
  std::string version;  // as the version subkey will be named
  double versionNumber = 0;
  std::vector<std::string> warningFiles;  // rows in order, empty where unused
  std::vector<std::string> notes;         // one per note slot, empty where unused
  std::filesystem::path icon;             // empty: the launcher's own icon stays
};

// Parses and checks `text`; `source` names the file in messages and its folder anchors a relative
// icon path. Throws ProductError.
Product parseProduct(const std::string& text, const std::filesystem::path& source);
// Reads and parses a product file; throws ProductError (also when it cannot be read).
Product readProductFile(const std::filesystem::path& file);

// A commented product file to start from, with every key.
std::string productTemplate();

}  // namespace vxpack
