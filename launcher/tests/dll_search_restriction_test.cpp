/*
 * Loads a probe DLL by bare name and by full path around the call that narrows the search. The
 * restriction covers the whole process and is not undone here, so it also governs whatever runs
 * later in it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "launcher/dll_search_restriction.h"
#include "tests/support/test_program.h"

TEST(RestrictDllSearchToSystem32, ProgramFolderLeavesTheSearchButFullPathsStillLoad) {
  // The probe is findable from the program's folder when asked for explicitly.
  HMODULE probe = LoadLibraryExA(PROBE_DLL_NAME, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  ASSERT_NE(probe, nullptr) << PROBE_DLL_NAME << " is missing beside the test program";
  FreeLibrary(probe);
  // A module still loaded would be found by its bare name without a search, which would spoil the
  // check after the restriction.
  ASSERT_EQ(GetModuleHandleA(PROBE_DLL_NAME), nullptr);

  RestrictDllSearchToSystem32();

  EXPECT_EQ(LoadLibraryA(PROBE_DLL_NAME), nullptr) << "a bare name must not be found beside the program";
  HMODULE system = LoadLibraryA("version.dll");
  EXPECT_NE(system, nullptr) << "System32 stays searched";
  HMODULE byPath = LoadLibraryA(vxtest::besideTestProgram(PROBE_DLL_NAME).string().c_str());
  EXPECT_NE(byPath, nullptr) << "a full path, as the engine is loaded, still works";
  EXPECT_NE(GetProcAddress(byPath, MAKEINTRESOURCEA(1)), nullptr);
}
