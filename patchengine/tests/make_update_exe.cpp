// Makes the standard update program into the fixture folder (VX_ENGINE_FIXTURES) for the Linux side
// to sign: plain.exe, and payload.bin, the patch that it carries.
#include <windows.h>

#include <cstdio>
#include <exception>

#include "patchengine/tests/engine_test_files.h"
#include "patchengine/tests/releases.h"
#include "patchengine/tests/update_exe.h"
#include "tests/support/test_program.h"

int main() {
  try {
    CreateDirectoryW(engine_test::fixtureFolder().c_str(), nullptr);
    std::wstring exe = engine_test::fixture(L"plain.exe");
    engine_test::makeUpdateExe({engine_test::oldRelease()}, engine_test::newRelease(), exe);
    const std::string whole = vxtest::readFile(exe);
    const std::string stub = vxtest::readFile(vxtest::besideTestProgram(L"engine_carrier_stub.exe").wstring());
    vxtest::writeFile(engine_test::fixture(L"payload.bin"), whole.substr(stub.size()));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_update_exe: %s\n", e.what());
    return 1;
  }
}
