// The loader against modules that carry an engine image of each kind, the good one being the
// scripted test engine.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/callback_pump.h"
#include "engine/engine_loader.h"
#include "import_hook.h"
#include "test_files.h"
#include "tests/support/test_windows.h"
#include "tests/support/unix_side.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_program.h"

namespace {

const char TAIL[] = "\"C:\\Games\\Demo\" ";

struct Call {
  DWORD identifier;
  std::string text;
  unsigned value;
};
std::vector<Call> calls;
const DWORD ANSWER_NULL_TO = 99;

void* __stdcall RecordingCallback(DWORD identifier, void* parameter) {
  PumpCallbackMessages();
  Call call{identifier, "", 0};
  if (identifier == 7 && parameter) call.text = static_cast<const char*>(parameter);
  if (identifier == 5 && parameter) call.value = *static_cast<unsigned short*>(parameter);
  calls.push_back(call);
  static char empty[] = "";
  return identifier == ANSWER_NULL_TO ? nullptr : empty;
}

// Loads a copy of the test engine holder with the script behind it, as the launcher carries it.
struct ScriptedHolder {
  vxtest::TempFolder folder{"bridge"};  // outlives the module, which the destructor frees first
  std::string path, logPath;
  HMODULE module = nullptr;

  ScriptedHolder(const std::string& name, const std::string& script) {
    path = (folder / (name + ".dll")).string();
    logPath = (folder / (name + ".log")).string();
    CopyWithEngineScript(vxtest::besideTestProgram("bridge_holder_testengine.dll").string(), path,
                         "log " + logPath + "\n" + script);
    module = LoadLibraryA(path.c_str());
  }
  ~ScriptedHolder() {
    if (module) FreeLibrary(module);
  }
};

}  // namespace

TEST(EngineLoader, EveryFailureGivesNoEngineAndLeavesNoFile) {
  for (const char* holder : {"bridge_holder_none.dll", "bridge_holder_overlong.dll", "bridge_holder_not_dll.dll",
                             "bridge_holder_no_ordinal.dll"}) {
    HMODULE module = LoadLibraryA(vxtest::besideTestProgram(holder).string().c_str());
    ASSERT_TRUE(module) << holder;
    std::vector<std::string> before = EngineTempFiles();
    calls.clear();
    EXPECT_EQ(RunEngineFromModule(module, TAIL, RecordingCallback, 1), PATCH_RESULT_NO_ENGINE) << holder;
    EXPECT_EQ(EngineTempFiles(), before) << holder;
    EXPECT_TRUE(calls.empty()) << holder;
    FreeLibrary(module);
  }
}

TEST(EngineLoader, RefusesACommandLineLongerThan519Characters) {
  ScriptedHolder holder("long", "call 8\nresult 0\n");
  ASSERT_TRUE(holder.module);
  std::vector<std::string> before = EngineTempFiles();
  std::string tail = "\"C:\\" + std::string(508 - holder.path.size(), 'd') + "\" ";
  ASSERT_EQ(4 + holder.path.size() + 2 + tail.size(), 520u);
  calls.clear();
  EXPECT_EQ(RunEngineFromModule(holder.module, tail.c_str(), RecordingCallback, 1), PATCH_RESULT_NO_ENGINE);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(EngineTempFiles(), before);
  EXPECT_TRUE(ReadLogLines(holder.logPath).empty());

  // One character less is run.
  tail.erase(4, 1);
  EXPECT_EQ(RunEngineFromModule(holder.module, tail.c_str(), RecordingCallback, 1), 0u);
  EXPECT_EQ(LogValue(ReadLogLines(holder.logPath), "cmdline "), Hex("/z \"" + holder.path + "\" " + tail));
}

TEST(EngineLoader, RunsTheEngineFromALockedTemporaryFileAndReturnsItsResult) {
  struct Case {
    std::string script;
    DWORD result;
  };
  const Case cases[] = {
      {"result 0\n", 0},
      {"result 3\n", 3},
      {"result 0x8001\n", PATCH_RESULT_ABORTED},
      // A null answer ends the engine's run with its own abort code.
      {"call 99\ncall 8\nresult 0\n", PATCH_RESULT_ABORTED},
  };
  for (const Case& c : cases) {
    ScriptedHolder holder("run", "call 7 text data\\vxsim.dll\ncall 5 u16 16384\nprobe-self\n" + c.script);
    ASSERT_TRUE(holder.module);
    std::vector<std::string> before = EngineTempFiles();
    calls.clear();
    EXPECT_EQ(RunEngineFromModule(holder.module, TAIL, RecordingCallback, 1), c.result) << c.script;

    std::vector<std::string> log = ReadLogLines(holder.logPath);
    EXPECT_EQ(LogValue(log, "cmdline "), Hex("/z \"" + holder.path + "\" " + TAIL));
    EXPECT_EQ(LogValue(log, "wait "), "1");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].identifier, 7u);
    EXPECT_EQ(calls[0].text, "data\\vxsim.dll");
    EXPECT_EQ(calls[1].identifier, 5u);
    EXPECT_EQ(calls[1].value, 16384u);

    // While it ran, the engine lay in the temporary folder under a "pdl" name, and nobody could
    // change, rename or delete the file.
    std::string enginePath = LogValue(log, "engine-path ");
    EXPECT_EQ(enginePath.substr(0, TemporaryFolder().size() + 3), TemporaryFolder() + "pdl");
    EXPECT_EQ(LogValue(log, "self-write "), "denied");
    EXPECT_EQ(LogValue(log, "self-rename "), "denied");
    // Afterwards it is unloaded and gone.
    EXPECT_FALSE(GetModuleHandleA(enginePath.c_str()));
    EXPECT_EQ(GetFileAttributesA(enginePath.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(EngineTempFiles(), before);
  }
}

TEST(EngineLoader, GivesAQuitMessageTakenByTheCallbackBackAfterTheRun) {
  ScriptedHolder holder("quit", "call 3\ncall 3\nresult 0\n");
  ASSERT_TRUE(holder.module);
  DrainMessageQueue();
  PostQuitMessage(5);
  MSG message;
  calls.clear();
  EXPECT_EQ(RunEngineFromModule(holder.module, TAIL, RecordingCallback, 1), 0u);
  EXPECT_EQ(calls.size(), 2u);
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 5u);
}

namespace {

using CreateFileFunction = HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
CreateFileFunction systemCreateFile;
std::string linkTarget;
bool swapped;

// The loader opens the file it wrote once more to lock and check it: between writing and loading,
// the file is swapped for a link to another engine.
HANDLE WINAPI SwapForLinkThenCreateFile(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                        DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (!swapped && disposition == OPEN_EXISTING && std::string(path).rfind(TemporaryFolder() + "pdl", 0) == 0) {
    // Wine has no reparse points of its own; its links are those of the unix file system below it.
    try {
      swapped = DeleteFileA(path);
      namespace fs = std::filesystem;
      if (swapped) vxtest::plantLink(fs::path(path).wstring(), vxtest::unixPath(fs::path(linkTarget).wstring()));
    } catch (const std::exception&) {
      swapped = false;
    }
  }
  return systemCreateFile(path, access, share, security, disposition, flags, templateFile);
}

}  // namespace

TEST(EngineLoader, AnEngineFileSwappedForALinkIsNeverLoaded) {
  ScriptedHolder holder("swapped", "result 0\n");
  ASSERT_TRUE(holder.module);
  // A working test engine, but not the image: run, it would log what it received.
  vxtest::TempFolder linkFolder("bridge");
  linkTarget = (linkFolder / "other-engine.dll").string();
  CopyWithEngineScript(vxtest::besideTestProgram("testengine.dll").string(), linkTarget, "result 0\n");
  std::vector<std::string> before = EngineTempFiles();
  swapped = false;
  systemCreateFile = reinterpret_cast<CreateFileFunction>(
      ReplaceImport("kernel32.dll", "CreateFileA", reinterpret_cast<void*>(SwapForLinkThenCreateFile)));
  ASSERT_TRUE(systemCreateFile);
  calls.clear();
  DWORD result = RunEngineFromModule(holder.module, TAIL, RecordingCallback, 1);
  ReplaceImport("kernel32.dll", "CreateFileA", reinterpret_cast<void*>(systemCreateFile));
  ASSERT_TRUE(swapped);
  EXPECT_EQ(result, PATCH_RESULT_NO_ENGINE);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(ReadLogLines(holder.logPath).empty());
  EXPECT_FALSE(GetModuleHandleA(linkTarget.c_str()));
  EXPECT_EQ(EngineTempFiles(), before);
}
