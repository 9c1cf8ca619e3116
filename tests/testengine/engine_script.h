// The test engine's script: what to call back, what to log, what to return.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class StepKind { Call, WaitMs, WaitUntilFile, Touch, ProbeSelf };
enum class ParameterKind { None, Text, Value16 };

struct ScriptStep {
  StepKind kind = StepKind::Call;
  uint32_t identifier = 0;  // Call
  ParameterKind parameter = ParameterKind::None;
  std::string text;     // Call with Text; the file of WaitUntilFile and Touch
  uint32_t number = 0;  // Call with Value16; the milliseconds of WaitMs
};

struct EngineScript {
  std::string logPath;
  bool stopOnNull = true;  // as the real engine does; "on-null continue" goes on regardless
  uint32_t result = 0;
  std::vector<ScriptStep> steps;
};

// The marker line that starts the script appended behind the launcher image.
extern const char SCRIPT_MARKER[];

// Parses the script that follows the last marker line in file; false when there is none or a
// line is not understood (error then says which).
bool ParseEngineScript(const std::string& file, EngineScript& script, std::string& error);
