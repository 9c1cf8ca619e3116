/*
 * Runs a command line through the shell with both streams sent to files in the test's folder, then
 * returns their contents with the exit status.
 */
#include "cli_runner.h"

#include <cstdlib>
#include <sys/wait.h>

namespace vxtest {

Outcome shell(const TempFolder& temp, const std::string& line) {
  std::string command = line + " >" + shellWord(temp / "stdout") + " 2>" + shellWord(temp / "stderr");
  int raw = std::system(command.c_str());
  // A shell that did not exit normally gives -1, which no real exit status equals.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(temp / "stdout"), readFile(temp / "stderr")};
}

Outcome patchkit(const TempFolder& temp, const std::string& args) {
  return shell(temp, std::string(PATCHKIT_EXE) + " " + args);
}

std::string shellWord(const std::string& text) {
  std::string word = "'";
  // A quote closes the word, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace vxtest
