// Files for the bridge's tests: the test engine's script and log, and the engine's temporary files.
#pragma once
#include <string>
#include <vector>

// The user's temporary folder, where the loader writes the engine, with its trailing backslash.
std::string TemporaryFolder();

// Copies the launcher or module at from to to with a test engine script appended behind it.
void CopyWithEngineScript(const std::string& from, const std::string& to, const std::string& script);
// The lines of the test engine's log, without their line ends; none when there is no log.
std::vector<std::string> ReadLogLines(const std::string& path);
// The first log line that starts with prefix, without it; empty when there is none.
std::string LogValue(const std::vector<std::string>& lines, const std::string& prefix);

// The names of the engine's temporary files ("pdl*") now in the temporary folder.
std::vector<std::string> EngineTempFiles();

std::string Hex(const std::string& bytes);
