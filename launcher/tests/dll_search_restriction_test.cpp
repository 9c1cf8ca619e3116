#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "launcher/dll_search_restriction.h"

// A DLL that lies beside this test program, as a planted one would lie beside the launcher.
static std::string BesideThisProgram(const char* name) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\') + 1) + name;
}

TEST(RestrictDllSearchToSystem32, ProgramFolderLeavesTheSearchButFullPathsStillLoad) {
  // The probe is findable from the program's folder when asked for explicitly.
  HMODULE probe = LoadLibraryExA(PROBE_DLL_NAME, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  ASSERT_NE(probe, nullptr) << PROBE_DLL_NAME << " is missing beside the test program";
  FreeLibrary(probe);
  ASSERT_EQ(GetModuleHandleA(PROBE_DLL_NAME), nullptr);

  RestrictDllSearchToSystem32();

  EXPECT_EQ(LoadLibraryA(PROBE_DLL_NAME), nullptr) << "a bare name must not be found beside the program";
  HMODULE system = LoadLibraryA("version.dll");
  EXPECT_NE(system, nullptr) << "System32 stays searched";
  HMODULE byPath = LoadLibraryA(BesideThisProgram(PROBE_DLL_NAME).c_str());
  EXPECT_NE(byPath, nullptr) << "a full path, as the engine is loaded, still works";
  EXPECT_NE(GetProcAddress(byPath, MAKEINTRESOURCEA(1)), nullptr);
}
