/*
 * Turns `key = value` text into a Product and gathers the problems on the way, so that one
 * exception can report them together. ReadLines checks each line against the key table and keeps
 * the values with their line numbers; parseProduct then checks what depends on a key's meaning,
 * fills the fixed rows and throws at the end if anything was reported. readProductFile adds the
 * reading from disk and, once the text has parsed, a look at whether the icon exists.
 */
#include "packaging/product_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "packaging/windows_1252.h"
#include "registry/version_places.h"
#include "resources/product_block.h"

namespace vxpack {
namespace {

struct KeyRule {
  const char* name;
  size_t maxCount;
  size_t maxLength;  // bytes in Windows-1252
};

// Two of the warning rows belong to core_file and shell_file.
constexpr size_t kQuietFiles = PRODUCT_WARNING_FILE_COUNT - 2;
// A key missing from this table is refused as unknown. The icon's limit counts UTF-8 bytes, since
// its path is not converted.
const KeyRule kKeys[] = {
    {"title", 1, PRODUCT_TITLE_MAX},
    {"company", 1, PRODUCT_COMPANY_MAX},
    {"ftp", 1, PRODUCT_FTP_MAX},
    {"app_paths", 1, PRODUCT_EXE_MAX},
    {"version", 1, 16},
    {"core_file", 1, PRODUCT_WARNING_FILE_MAX},
    {"shell_file", 1, PRODUCT_WARNING_FILE_MAX},
    {"quiet_file", kQuietFiles, PRODUCT_WARNING_FILE_MAX},
    {"note", PRODUCT_NOTE_COUNT, PRODUCT_NOTE_MAX},
    {"icon", 1, 1000},
};
// At least one line of each must be given, but its value may be empty here: `ftp = ""` passes,
// while CheckKeyName refuses an empty title.
const char* const kRequired[] = {"title", "company", "ftp", "app_paths", "version", "note"};
constexpr int kVersionPlaces = PRODUCT_VERSION_PLACES;
constexpr double kVersionLimit = PRODUCT_VERSION_LIMIT;

struct Value {
  std::string text;
  int line;
};

class Checker {
 public:
  explicit Checker(const std::filesystem::path& source) : source_(source.filename().u8string()) {}
  void fail(int line, const std::string& message) {
    problems_ += source_ + (line ? ":" + std::to_string(line) : std::string()) + ": " + message + "\n";
  }
  void throwIfFailed() const {
    if (!problems_.empty()) throw ProductError(problems_.substr(0, problems_.size() - 1));
  }

 private:
  std::string source_;
  std::string problems_;
};

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

const KeyRule* RuleOf(const std::string& key) {
  for (const KeyRule& rule : kKeys)
    if (key == rule.name) return &rule;
  return nullptr;
}

// A value in double quotes, where \" and \\ stand for " and \, or the bare rest of the line; a #
// outside quotes starts a comment.
bool Unquote(const std::string& raw, std::string& out, std::string& problem) {
  // A bare value ends at the first #, so `a # b` gives `a`; a quote later in it is an ordinary
  // character.
  if (raw.empty() || raw[0] != '"') {
    out = Trim(raw.substr(0, raw.find('#')));
    return true;
  }
  out.clear();
  for (size_t i = 1; i < raw.size(); ++i) {
    if (raw[i] == '"') {
      const std::string rest = Trim(raw.substr(i + 1));
      // `"a" # b` is accepted and `"a" b` is not. The result rests on `problem` being empty on
      // entry, so callers pass a fresh one for each value.
      if (!rest.empty() && rest[0] != '#') problem = "text after the closing quote";
      return problem.empty();
    }
    if (raw[i] == '\\') {
      if (i + 1 == raw.size() || (raw[i + 1] != '"' && raw[i + 1] != '\\')) {
        problem = "only \\\" and \\\\ may follow a backslash in quotes";
        return false;
      }
      // Steps over the backslash, so that the line below appends the escaped character and the
      // loop does not take an escaped quote for the closing one.
      ++i;
    }
    out += raw[i];
  }
  problem = "no closing quote";
  return false;
}

// The cast matters where char is signed: Windows-1252 letters from 0x80 up would be negative there
// and count as control characters.
bool HasControlByte(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// As the launcher matches a warning file: the end of the path, A-Z folded.
bool EndsWithFolded(const std::string& path, const std::string& name) {
  // Keeps the subtraction in the loop from wrapping when the name is the longer text.
  if (name.size() > path.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (FoldAscii(path[path.size() - name.size() + i]) != FoldAscii(name[i])) return false;
  return true;
}

// The version as the launcher will name its subkey, or an empty text when it is no number.
std::string RecordedVersion(const std::string& text, double& number) {
  // Digits with at most one point between them: `.5`, `1.` and `1.2.3` are refused, and so are
  // signs and exponents, which the stream would otherwise read.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos || text.find('.') != text.rfind('.') ||
      text.front() == '.' || text.back() == '.')
    return "";
  // The C locale: product files are read the same way everywhere.
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> number;
  if (!in || !(number < kVersionLimit)) return "";
  const int places = CountDecimalPlaces(number);
  if (places > kVersionPlaces) return "";
  char name[32];
  // Printing the number back shows spellings that would not survive: `1.10` with one decimal place
  // counted becomes `1.1`, which CheckVersion reports as a mismatch.
  std::snprintf(name, sizeof name, "%.*f", places, number);
  return name;
}

void CheckVersion(Checker& check, Product& product, const Value& value) {
  if (value.line == 0) return;
  const std::string recorded = RecordedVersion(value.text, product.versionNumber);
  if (recorded.empty()) {
    check.fail(value.line, "version '" + value.text + "' is not a number such as 1.87 (below " +
                               std::to_string(static_cast<int>(kVersionLimit)) + ", at most " +
                               std::to_string(kVersionPlaces) + " decimal places)");
  } else if (recorded != value.text) {
    check.fail(value.line, "version '" + value.text + "' would be recorded as '" + recorded + "': write it that way");
  }
  product.version = value.text;
}

// The value becomes a single level of a registry path, where a backslash would split it into two
// keys.
void CheckKeyName(Checker& check, const char* key, const Value& value) {
  if (value.line == 0) return;
  if (value.text.empty()) check.fail(value.line, std::string(key) + " is empty");
  if (value.text.find('\\') != std::string::npos)
    check.fail(value.line, std::string(key) + " is one registry key name: it may hold no backslash");
}

// Compares every pair in both directions and reports the longer name: with `shell.dll` and
// `myshell.dll`, the line of `myshell.dll`. Names equal but for case match both ways, and `i < k`
// then reports just the later one. Empty names are left out because every text ends with an empty
// one.
void CheckWarningFiles(Checker& check, const std::vector<Value>& files) {
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].text.empty()) check.fail(files[i].line, "a warning file name is empty");
    for (size_t k = 0; k < files.size(); ++k)
      if (k != i && !files[i].text.empty() && EndsWithFolded(files[k].text, files[i].text) &&
          (files[i].text.size() < files[k].text.size() || i < k))
        check.fail(files[k].line, "'" + files[k].text + "' ends with '" + files[i].text +
                                      "' (case aside): a file would match two rows");
  }
}

std::map<std::string, std::vector<Value>> ReadLines(Checker& check, const std::string& text) {
  std::map<std::string, std::vector<Value>> values;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // A UTF-8 byte order mark would otherwise become part of the first key, or hide a comment
    // sign.
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
    // The first equals sign divides the line, so a value may hold others.
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos) {
      check.fail(number, "expected 'key = value'");
      continue;
    }
    const std::string key = Trim(trimmed.substr(0, equals));
    const KeyRule* rule = RuleOf(key);
    if (!rule) {
      check.fail(number, "unknown key '" + key + "'");
      continue;
    }
    std::string unquoted, converted, problem;
    // The icon's path stays UTF-8: it names a file here, not a text for the launcher.
    const bool isPath = key == "icon";
    if (!Unquote(Trim(trimmed.substr(equals + 1)), unquoted, problem) ||
        !(isPath ? (converted = unquoted, true) : utf8ToWindows1252(unquoted, converted, problem))) {
      check.fail(number, key + ": " + problem);
      continue;
    }
    std::vector<Value>& list = values[key];
    if (HasControlByte(converted)) check.fail(number, key + " holds a control character");
    if (converted.size() > rule->maxLength)
      check.fail(number, key + " is longer than " + std::to_string(rule->maxLength) + " bytes (it has " +
                             std::to_string(converted.size()) + ")");
    // The value is added even when it is one too many. The list then grows past the limit, so only
    // the first surplus line is reported.
    if (list.size() == rule->maxCount)
      check.fail(number, rule->maxCount == 1 ? key + " is given twice"
                                             : "more than " + std::to_string(rule->maxCount) + " " + key +
                                                   " lines (the launcher has that many slots)");
    list.push_back({converted, number});
  }
  for (const char* key : kRequired)
    if (values[key].empty()) check.fail(0, std::string("no ") + key + " line");
  return values;
}

}  // namespace

// Fills the whole product even after problems, so that later checks can add theirs; nothing is
// returned unless all of them passed.
Product parseProduct(const std::string& text, const std::filesystem::path& source) {
  Checker check(source);
  std::map<std::string, std::vector<Value>> values = ReadLines(check, text);
  // A missing value has line 0 and has been reported: the checks below pass it over.
  const auto one = [&](const char* key) { return values[key].empty() ? Value{} : values[key][0]; };

  Product product;
  product.title = one("title").text;
  product.company = one("company").text;
  product.ftp = one("ftp").text;
  product.exe = one("app_paths").text;
  CheckKeyName(check, "title", one("title"));
  CheckKeyName(check, "company", one("company"));
  CheckKeyName(check, "app_paths", one("app_paths"));
  CheckVersion(check, product, one("version"));

  // Rows 0 and 1 are the core and shell files; the quiet files follow.
  std::vector<Value> named;
  for (const char* key : {"core_file", "shell_file"}) {
    // A row is added even when the key is missing, so shell_file stays in row 1 without a
    // core_file. Only names really given go into `named`, where an empty one is an error.
    product.warningFiles.push_back(one(key).text);
    if (!values[key].empty()) named.push_back(one(key));
  }
  for (const Value& quiet : values["quiet_file"]) {
    product.warningFiles.push_back(quiet.text);
    named.push_back(quiet);
  }
  // Pads the unused rows with empty texts; the encoded block needs a fixed number of them.
  product.warningFiles.resize(PRODUCT_WARNING_FILE_COUNT);
  CheckWarningFiles(check, named);

  for (const Value& note : values["note"]) product.notes.push_back(note.text);
  product.notes.resize(PRODUCT_NOTE_COUNT);
  // An absolute icon path replaces the product file's folder instead of being joined to it.
  if (!values["icon"].empty()) product.icon = source.parent_path() / std::filesystem::u8path(one("icon").text);
  check.throwIfFailed();
  return product;
}

Product readProductFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Tests the input stream, not `text`: an empty file passes here and is then reported for its
  // missing keys.
  if (!in) throw ProductError(file.u8string() + ": cannot be read");
  Product product = parseProduct(text.str(), file);
  // Found now, not after a long build; whether it fits is known only with the launcher.
  if (!product.icon.empty() && !std::filesystem::is_regular_file(product.icon))
    throw ProductError(file.filename().u8string() + ": the icon " + product.icon.u8string() + " is not a file");
  return product;
}

}  // namespace vxpack
