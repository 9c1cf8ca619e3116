/*
 * Sorts the words into options and operands in one pass. Flags and valued options share one map
 * from name to values, in the order given, and the lookups read that map; the caller's two sets
 * decide which names exist.
 */
#include "patchkit/cli/command_line.h"

namespace vxcli {

std::filesystem::path pathArgument(const std::string& arg) { return std::filesystem::u8path(arg); }

CommandLine::CommandLine(const std::vector<std::string>& args, const std::set<std::string>& valued,
                         const std::set<std::string>& flags) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // A lone "-" is an operand, and so is each word after "--", even one that starts with a dash.
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      operands_.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    std::string value;
    bool inlineValue = false;
    // The first "=" ends the name, so --label=a=b gives the value "a=b".
    size_t eq = a.find('=');
    if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      inlineValue = true;
    }
    if (a == "-h") a = "--help";
    if (flags.count(a)) {
      if (inlineValue) throw UsageError(a + " takes no value");
      // The empty value is only there so that has() finds the flag.
      values_[a].push_back("");
    } else if (valued.count(a)) {
      if (!inlineValue) {
        if (i + 1 == args.size()) throw UsageError(a + " needs a value");
        // The next word is taken as it is: --label -x gives the value "-x".
        value = args[++i];
      }
      values_[a].push_back(value);
    } else {
      throw UsageError("unknown option " + a);
    }
  }
}

const std::vector<std::string>& CommandLine::all(const std::string& option) const {
  // Static, because the caller gets a reference that must outlive this call.
  static const std::vector<std::string> none;
  auto it = values_.find(option);
  return it == values_.end() ? none : it->second;
}

std::string CommandLine::one(const std::string& option) const {
  const std::vector<std::string>& v = all(option);
  if (v.size() != 1) throw UsageError(v.empty() ? option + " is required" : option + " is given twice");
  return v[0];
}

}  // namespace vxcli
