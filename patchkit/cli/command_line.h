// The words after the command name, taken apart: options with their values, then operands.
#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vxcli {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A path given on the command line, in UTF-8 (on Windows, main converts the wide command line).
std::filesystem::path pathArgument(const std::string& arg);

class CommandLine {
 public:
  // valued: options that take a value ("--old"); flags: options that do not ("--help").
  CommandLine(const std::vector<std::string>& args, const std::set<std::string>& valued,
              const std::set<std::string>& flags);
  bool has(const std::string& option) const { return values_.count(option) > 0; }
  const std::vector<std::string>& all(const std::string& option) const;
  std::string one(const std::string& option) const;  // UsageError unless given exactly once
  const std::vector<std::string>& operands() const { return operands_; }

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> operands_;
};

}  // namespace vxcli
