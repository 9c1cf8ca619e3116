// The sample game's libraries. Each release builds the same source with other settings, so the
// binaries change the way real releases do: code added in the middle shifts everything behind it.
#include <windows.h>

#include <cstdint>

#ifndef SAMPLE_RELEASE
#error SAMPLE_RELEASE must be 1 (old) or 2 (new)
#endif

extern "C" __declspec(dllexport) uint32_t SampleChecksum(const uint8_t* data, uint32_t size) {
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

#if SAMPLE_RELEASE >= 2
// New in the second release: pulls every later function a little further into the file.
extern "C" __declspec(dllexport) int SampleClamp(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}
#endif

extern "C" __declspec(dllexport) int SampleStep(int state) {
  for (int i = 0; i < 8; ++i) state = state * 1103515245 + 12345 + SAMPLE_RELEASE;
  return state;
}

extern "C" __declspec(dllexport) const char* SampleName() { return LIBRARY_NAME; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
