/*
 * Builds update programs from release trees held in memory and runs the engine DLL on them.
 * makeUpdateExe writes the trees to a work folder, has the builder make a patch from them and puts
 * that patch behind a PE image. runEngine turns the program's path and the game folder into one
 * command line and passes it to the DLL with the recorder as callback.
 */
#include "patchengine/tests/update_exe.h"

#include <windows.h>

#include <memory>
#include <stdexcept>

#include "packaging/update_exe.h"
#include "patchkit/build_patch.h"
#include "patchengine/tests/engine_test_files.h"
#include "patchengine/tests/releases.h"
#include "patchengine/tests/recording_callback.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_program.h"

namespace engine_test {

namespace {

std::string inCodePage(const std::wstring& text, UINT codePage) {
  // Two bytes per UTF-16 unit is the most a double-byte code page takes; the call's return value
  // then cuts the string to the bytes written.
  std::string bytes(text.size() * 2 + 1, '\0');
  bytes.resize(WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), bytes.data(), int(bytes.size()), nullptr,
                                   nullptr));
  return bytes;
}

}  // namespace

void makeUpdateExe(const std::vector<vxtest::Tree>& oldReleases, const vxtest::Tree& newRelease,
                   const std::wstring& out, const std::wstring& image) {
  vxtest::TempFolder work;
  vxbuild::BuildOptions options;
  for (size_t i = 0; i < oldReleases.size(); ++i) {
    std::wstring folder = work / (L"old" + std::to_wstring(i));
    vxtest::writeTree(folder, oldReleases[i]);
    options.oldFolders.push_back(folder);
  }
  options.newFolder = work / L"new";
  vxtest::writeTree(options.newFolder, newRelease);
  options.out = work / L"update.vxpatch";
  // The engine's partial-update cases (a file replaced by a link, say) expect every other file
  // made: with files made together, one delta's unknown source holds back the others.
  options.separateDeltas = true;
  vxbuild::buildPatch(options);
  vxpack::writeUpdateExe(image.empty() ? vxtest::besideTestProgram(L"engine_carrier_stub.exe").wstring() : image,
                         options.out, out);
}

const std::wstring& standardUpdateExe() {
  static vxtest::TempFolder folder;
  // The folder is declared first, so it exists when this initialiser writes into it and is
  // destroyed after the path.
  static const std::wstring path = [] {
    std::wstring out = folder / L"update.exe";
    makeUpdateExe({oldRelease()}, newRelease(), out);
    return out;
  }();
  return path;
}

std::string engineCommandLine(const std::wstring& updateExe, const std::wstring& gameFolder) {
  // The paths use different code pages: ä is byte E4 in Windows-1252 but 84 in OEM page 850, so
  // swapping them breaks names beyond ASCII.
  return "/z \"" + inCodePage(updateExe, CP_ACP) + "\" \"" + inCodePage(gameFolder, CP_OEMCP) + "\" ";
}

DWORD callEngine(const char* commandLine, PatchCallback callback) {
  HMODULE engine = LoadLibraryW(vxtest::besideTestProgram(L"PATCHW32.dll").wstring().c_str());
  if (!engine) throw std::runtime_error("cannot load PATCHW32.dll");
  auto entry = reinterpret_cast<PatchApplyEntry>(reinterpret_cast<void*>(GetProcAddress(engine, MAKEINTRESOURCEA(1))));
  // The DLL is freed on this path too, or the failed call would leave it loaded.
  if (!entry) {
    FreeLibrary(engine);
    throw std::runtime_error("PATCHW32.dll has no export at ordinal 1");
  }
  DWORD result = entry(commandLine, callback, 1);
  FreeLibrary(engine);
  return result;
}

DWORD runEngine(const std::wstring& updateExe, const std::wstring& gameFolder) {
  return callEngine(engineCommandLine(updateExe, gameFolder).c_str(), &Recorder::callback);
}

}  // namespace engine_test
