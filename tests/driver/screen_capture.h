// Pictures of what is on the screen, for checks on pixels and for screenshots in .bmp files.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vxdriver {

// Top-down 32-bit pixels, 0x00RRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

constexpr std::uint32_t rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

// Copies a rectangle of the screen (BitBlt from the screen's device context), so it shows
// whatever lies on top there, as a user would see it. Empty on failure.
Picture captureScreen(const RECT& area);
// The window's rectangle on the screen.
Picture captureWindow(HWND window);
Picture captureWholeScreen();

// A 24-bit bottom-up .bmp; false when the file cannot be written.
bool saveBitmap(const Picture& picture, const std::string& path);
Picture loadBitmap(const std::string& path);

}  // namespace vxdriver
