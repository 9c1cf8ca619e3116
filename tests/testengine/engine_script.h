// The test engine's script: what to call back, what to log, what to return. It follows the last
// line "--- vx test engine script ---" in the executable named on the engine's command line, one
// step a line:
//   log <path>                  where the engine writes what it received and was answered
//   on-null abort|continue      stop with 0x8001 at a null answer (the default), or go on
//   result <number>             what the engine returns at the end (0x... for hex)
//   call <id>                   a callback call with a null parameter
//   call <id> text <text>       ... with a writable copy of the text (\xNN for any byte, \\ for \)
//   call <id> u16 <value>       ... with a pointer to a 16-bit value
//   touch <path>                creates the file, so a test can see how far the engine got
//   wait-until-file <path>      waits for a test to create the file (relative paths: beside the exe)
//   probe-self                  logs the engine's own file and whether it can be written or renamed
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class StepKind { Call, WaitUntilFile, Touch, ProbeSelf };
enum class ParameterKind { None, Text, Value16 };

struct ScriptStep {
  StepKind kind = StepKind::Call;
  uint32_t identifier = 0;  // Call
  ParameterKind parameter = ParameterKind::None;
  std::string text;     // Call with Text; the file of WaitUntilFile and Touch
  uint32_t number = 0;  // Call with Value16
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
