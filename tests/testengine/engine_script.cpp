/*
 * Finds the script behind the last whole marker line of a file and turns it, line by line, into an
 * EngineScript. Each line's verb either sets a field or appends a step, so steps keep the order of
 * the file. Parsing stops at the first line it cannot read, and what earlier lines set stays in
 * the script, the log path included.
 */
#include "engine_script.h"

#include <cstdlib>
#include <sstream>

// Spelled without its line end so that the image of this DLL, which the launcher carries, never
// holds a complete marker line.
const char SCRIPT_MARKER[] = "--- vx test engine script ---";

namespace {

ScriptStep StepOf(StepKind kind) {
  ScriptStep step;
  step.kind = kind;
  return step;
}

// \xNN gives any byte (OEM text above 127), \\ a backslash.
std::string Unescape(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    // Needs two characters after the x; \x82 gives the single byte 0x82. The index moves on by 3
    // here and by 1 in the loop. Characters that are not hex digits give a zero byte, and an
    // escape cut short is copied as it stands.
    if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
      out += char(std::strtoul(in.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else if (in[i] == '\\' && i + 1 < in.size() && in[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else {
      out += in[i];
    }
  }
  return out;
}

std::string RestOfLine(std::istringstream& words) {
  std::string rest;
  std::getline(words, rest);
  // Extraction of the previous word leaves its separating space behind. Only leading spaces go, so
  // paths and texts may hold spaces inside or at the end.
  size_t start = rest.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : rest.substr(start);
}

bool ParseLine(const std::string& line, EngineScript& script) {
  std::istringstream words(line);
  std::string verb;
  // A blank line is accepted and does nothing.
  if (!(words >> verb)) return true;
  if (verb == "log") {
    script.logPath = RestOfLine(words);
  } else if (verb == "on-null") {
    std::string mode;
    words >> mode;
    if (mode != "abort" && mode != "continue") return false;
    script.stopOnNull = mode == "abort";
  } else if (verb == "result") {
    std::string value;
    words >> value;
    // Base 0 reads the prefix: 0x10 is 16, 010 is octal 8, 10 is ten. Text that is no number gives
    // 0.
    script.result = uint32_t(std::strtoul(value.c_str(), nullptr, 0));
  } else if (verb == "call") {
    ScriptStep step = StepOf(StepKind::Call);
    std::string kind;
    if (!(words >> step.identifier)) return false;
    // Without a further word the step keeps ParameterKind::None, and the callback gets a null
    // parameter.
    if (words >> kind) {
      if (kind == "text") {
        step.parameter = ParameterKind::Text;
        step.text = Unescape(RestOfLine(words));
      } else if (kind == "u16") {
        step.parameter = ParameterKind::Value16;
        // A value such as 70000 is refused rather than cut to 16 bits, which would silently send
        // 4464.
        if (!(words >> step.number) || step.number > 0xFFFF) return false;
      } else {
        return false;
      }
    }
    script.steps.push_back(step);
  } else if (verb == "wait-until-file" || verb == "touch") {
    ScriptStep step = StepOf(verb == "touch" ? StepKind::Touch : StepKind::WaitUntilFile);
    step.text = RestOfLine(words);
    script.steps.push_back(step);
  } else if (verb == "probe-self") {
    script.steps.push_back(StepOf(StepKind::ProbeSelf));
  } else {
    return false;
  }
  return true;
}

// The last marker that is a whole line of its own.
size_t FindScriptStart(const std::string& file) {
  // The leading line end makes the marker start a line, so one at the very first byte of the file
  // does not count.
  std::string marker = std::string("\n") + SCRIPT_MARKER;
  size_t at = file.size();
  while (at > 0) {
    // Each search starts one byte before the last match, so the loop moves strictly towards the
    // front and ends.
    at = file.rfind(marker, at - 1);
    if (at == std::string::npos) break;
    size_t end = at + marker.size();
    // The position returned is that of the line end itself. The first line read from there is
    // therefore empty, which ParseLine accepts.
    if (end < file.size() && (file[end] == '\n' || file[end] == '\r')) return end;
  }
  return std::string::npos;
}

}  // namespace

bool ParseEngineScript(const std::string& file, EngineScript& script, std::string& error) {
  size_t start = FindScriptStart(file);
  if (start == std::string::npos) {
    error = "no script";
    return false;
  }
  std::istringstream lines(file.substr(start));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!ParseLine(line, script)) {
      error = "bad line: " + line;
      return false;
    }
  }
  return true;
}
