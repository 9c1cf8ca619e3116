// A small window program for the driver's own tests: it shows the kinds of windows that the
// launcher shows, so the driver can be tried on something whose behaviour the test knows.
//   window TITLE     a black top-level window; exit code: the WM_QUIT code, 40 after a close
//   box STYLE        a message box with the MessageBox style number, owned by a window "Owner";
//                    exit code: the button chosen
//   dialog           a modal dialog like the launcher's first one; exit code: the button chosen
//   waitfor TITLE    waits while a top-level window with the title exists; exit code 5
//   spawn N          starts itself N times with "exit 0"; exit code 0
//   exit CODE        ends at once with the code
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sample_ids.h"

namespace {

constexpr char kClassName[] = "DriverSampleWindow";
constexpr UINT kClosedCode = 40;
constexpr UINT kGameGoneCode = 5;

LRESULT CALLBACK sampleWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(kClosedCode);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND createSampleWindow(HINSTANCE instance, const char* title) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = sampleWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kClassName;
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, kClassName, title, WS_OVERLAPPEDWINDOW, 300, 200, 320, 240, nullptr, nullptr,
                                instance, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  return window;
}

int runMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

INT_PTR CALLBACK sampleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SetDlgItemTextA(dialog, IDC_SAMPLE_NOTE, "Choose \"Left\" or \"Right\".  Nothing else.");
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDC_SAMPLE_LEFT || LOWORD(wParam) == IDC_SAMPLE_RIGHT)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

int spawnSelf(int count) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  for (int i = 0; i < count; ++i) {
    std::string line = std::string("\"") + self + "\" exit 0";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(self, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return 1;
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  return 0;
}

int waitWhileWindowExists(const char* title) {
  while (FindWindowA(nullptr, title)) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(10);
  }
  return kGameGoneCode;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc < 2) return 2;
  const std::string mode = __argv[1];
  const char* argument = __argc > 2 ? __argv[2] : "";
  if (mode == "window") {
    createSampleWindow(instance, argument);
    return runMessageLoop();
  }
  if (mode == "box") {
    HWND owner = createSampleWindow(instance, "Owner");
    return MessageBoxA(owner, "Sample text.  Two blanks.", "Sample caption",
                       static_cast<UINT>(std::strtoul(argument, nullptr, 0)));
  }
  if (mode == "dialog") return static_cast<int>(DialogBoxParamA(instance, "SAMPLEDLG", nullptr, sampleDialogProc, 0));
  if (mode == "waitfor") return waitWhileWindowExists(argument);
  if (mode == "spawn") return spawnSelf(std::atoi(argument));
  if (mode == "exit") return std::atoi(argument);
  return 2;
}
