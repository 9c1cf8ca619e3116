// Drives one run of an update .exe stamped for a game of another name: with windows titled both
// TITLE and "Vantorix" open, the update must wait; once TITLE's window closes (Vantorix's still
// open) its release notes must come, slot by slot as expected; then Proceed, one box
// "Patch Successful!", exit code 0 and the game started. With ICON_FILE, the update's icon must be
// that file's image, as Windows finds and makes it. Exits 0 when all of it held.
// Usage: custom_game_driver UPDATE_EXE TITLE NOTES_FILE [ICON_FILE]
//        (NOTES_FILE: the seven slots, a line each; ICON_FILE: an .ico with one image)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/little_endian.h"
#include "dialogs/dialog_ids.h"
#include "driver/driver.h"
#include "tests/support/folder_tree.h"

using namespace vxdriver;

namespace {

int Fail(const std::string& what) {
  std::printf("custom game driver: %s\n", what.c_str());
  return 1;
}

// Round trips to the main window, each served by the loop that also looks for the game's window.
constexpr int kRoundTrips = 30;

std::vector<std::string> ReadNotes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> notes;
  for (std::string line; std::getline(in, line);) notes.push_back(line);
  return notes;
}

bool NotesAsExpected(HWND intro, const std::vector<std::string>& expected) {
  bool same = expected.size() == 7;
  for (int i = 0; i < 7; ++i) {
    const std::string shown = textOf(childWithId(intro, IDC_NOTE1 + i));
    const std::string wanted = i < static_cast<int>(expected.size()) ? expected[i] : "?";
    std::printf("note %d: \"%s\"\n", i + 1, shown.c_str());
    if (shown != wanted) {
      std::printf("  expected \"%s\"\n", wanted.c_str());
      same = false;
    }
  }
  return same;
}

// The image that the icon group APPICON picks for 32 x 32, as bytes; empty when there is none or
// Windows cannot make an icon of it.
std::string IconImage(const char* exe) {
  HMODULE module = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return "";
  std::string image;
  HRSRC group = FindResourceA(module, "APPICON", RT_GROUP_ICON);
  if (group) {
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(module, group)));
    const int id = LookupIconIdFromDirectoryEx(directory, TRUE, 32, 32, LR_DEFAULTCOLOR);
    HRSRC icon = id ? FindResourceA(module, MAKEINTRESOURCEA(id), RT_ICON) : nullptr;
    if (icon) {
      auto* bytes = static_cast<BYTE*>(LockResource(LoadResource(module, icon)));
      const DWORD size = SizeofResource(module, icon);
      HICON made = CreateIconFromResourceEx(bytes, size, TRUE, 0x00030000, 32, 32, LR_DEFAULTCOLOR);
      if (made) {
        image.assign(reinterpret_cast<const char*>(bytes), size);
        DestroyIcon(made);
      }
    }
  }
  FreeLibrary(module);
  return image;
}

// The one image of an .ico file.
std::string IcoImage(const char* path) {
  const std::string ico = vxtest::readFile(path);
  if (ico.size() < 22) return "?";
  const auto le32 = [&](size_t at) { return vxcodec::loadLe32(reinterpret_cast<const uint8_t*>(ico.data()) + at); };
  return ico.substr(le32(18), le32(14));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return Fail("usage: custom_game_driver UPDATE_EXE TITLE NOTES_FILE [ICON_FILE]");
  if (argc == 5) {
    const std::string shown = IconImage(argv[1]);
    std::printf("icon: %zu bytes\n", shown.size());
    if (shown.empty() || shown != IcoImage(argv[4])) return Fail("the update's icon is not the product's");
  }
  const std::string title = argv[2];
  const std::vector<std::string> notes = ReadNotes(argv[3]);
  GetDesktopWindow();
  try {
    GameWindow builtIn("Vantorix");
    GameWindow game(title);
    ChildProcess update(argv[1]);
    WindowMatch main;
    main.processId = update.processId();
    main.className = "CustomPatchWClass";
    HWND mainWindow = waitForTopLevelWindow(main);
    if (!mainWindow) return Fail("no main window");
    WindowMatch anyIntro = dialogWithControl(update.processId(), IDC_PROCEED);
    anyIntro.visibleOnly = false;
    for (int i = 0; i < kRoundTrips; ++i) {
      if (!answersMessages(mainWindow)) return Fail("the main window does not answer");
      if (findTopLevelWindow(anyIntro)) return Fail("the release notes came while \"" + title + "\" was open");
    }
    game.close();
    HWND intro = waitForTopLevelWindow(dialogWithControl(update.processId(), IDC_PROCEED));
    if (!intro) return Fail("no release notes once \"" + title + "\" closed, \"Vantorix\" still open");
    std::printf("waited for \"%s\", not for \"Vantorix\"\n", title.c_str());
    builtIn.close();
    const bool notesAsExpected = NotesAsExpected(intro, notes);
    postCommand(intro, IDC_PROCEED);

    std::vector<std::string> boxes;
    for (HWND box = nullptr;;) {
      if (!pollUntil([&] { return update.hasExited() || (box = findMessageBox(update.processId())); }, 120000) || !box)
        break;
      boxes.push_back(readMessageBox(box).text);
      std::printf("box: \"%s\"\n", boxes.back().c_str());
      answerMessageBox(box, IDOK);
      pollUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
    }
    const auto code = update.exitCodeWithin(60000);
    if (!code) return Fail("the update did not end");
    std::printf("exit code: %lu\n", static_cast<unsigned long>(*code));

    WindowMatch started;
    started.className = "VantorixSampleGame";
    HWND gameWindow = waitForTopLevelWindow(started, 30000);
    std::printf("game window: %s\n", gameWindow ? "shown" : "not shown");
    if (gameWindow) {
      requestClose(gameWindow, CloseRequest::Message);
      waitUntilNoWindow(started);
    }
    if (!notesAsExpected || boxes != std::vector<std::string>{"Patch Successful!"} || *code != 0 || !gameWindow)
      return Fail("the update did not run as the product says");
    return 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
