// The sample game: a window titled "Vantorix", the title the update program waits on. Each start is
// appended to %TEMP%\vantorix-started.log (outside the game folder, which must stay byte-identical to
// the release), so a test can tell that the update started the game, which build and from where.
#include <windows.h>

#include <cstdio>

#ifndef GAME_VERSION
#error GAME_VERSION must name the release
#endif

static void RecordStart() {
  char log[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, log);
  if (n == 0 || n > MAX_PATH - 24) return;
  lstrcatA(log, "vantorix-started.log");
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, cwd);
  char exe[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  FILE* f = std::fopen(log, "a");
  if (!f) return;
  std::fprintf(f, "version=%s exe=%s cwd=%s\n", GAME_VERSION, exe, cwd);
  std::fclose(f);
}

static LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  RecordStart();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = GameWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
  wc.lpszClassName = "VantorixSampleGame";
  if (!RegisterClassA(&wc)) return 1;
  HWND window = CreateWindowExA(0, wc.lpszClassName, "Vantorix", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640,
                                480, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, showCommand);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
