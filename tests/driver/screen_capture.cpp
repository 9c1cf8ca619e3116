/*
 * Copies a screen rectangle into a Picture through a GDI memory bitmap, and turns Pictures into
 * 24-bit .bmp files and back. Window and whole-screen captures only choose the rectangle and hand
 * it to captureScreen. Saving and loading mirror each other: both flip the row order and use the
 * same padded stride. A failed capture or load gives a Picture of width 0, which saveBitmap
 * refuses.
 */
#include "driver/screen_capture.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "driver/window_info.h"

namespace vxdriver {

namespace {

// Row stride of a 24-bit DIB: rows are padded to four bytes.
int bmpStride(int width) { return (width * 3 + 3) & ~3; }

// Appends the value's raw bytes in memory order. The explicit type at a call fixes how many bytes
// a literal takes in the file.
template <typename T>
void put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

Picture captureScreen(const RECT& area) {
  Picture picture;
  const int width = widthOf(area);
  const int height = heightOf(area);
  // An empty or inverted rectangle leaves before any GDI object exists, so there is nothing to
  // release.
  if (width <= 0 || height <= 0) return picture;

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    if (BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY)) {
      // GDI may batch drawing calls, so the batch has to be flushed before the bitmap's memory is
      // read directly.
      GdiFlush();
      picture.width = width;
      picture.height = height;
      picture.pixels.resize(static_cast<size_t>(width) * height);
      // Rows of 32-bit pixels need no padding, so the whole image is one block.
      std::memcpy(picture.pixels.data(), bits, picture.pixels.size() * 4);
      // The fourth byte carries no colour in this format; clearing it lets pixels compare equal to
      // rgb() values.
      for (std::uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFF;
    }
    // A bitmap must not be deleted while it is selected into a device context.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return picture;
}

Picture captureWindow(HWND window) { return captureScreen(windowRect(window)); }

Picture captureWholeScreen() { return captureScreen(desktopRect()); }

bool saveBitmap(const Picture& picture, const std::string& path) {
  if (picture.width <= 0 || picture.height <= 0) return false;
  const int stride = bmpStride(picture.width);
  // For 320x240 the stride is 960, the image 230400 bytes and, with 54 bytes of headers, the file
  // 230454.
  const DWORD imageSize = static_cast<DWORD>(stride) * picture.height;
  const DWORD headersSize = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);

  std::string out;
  put<WORD>(out, 0x4D42);  // "BM"
  put<DWORD>(out, headersSize + imageSize);
  put<DWORD>(out, 0);
  put<DWORD>(out, headersSize);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = picture.width;
  header.biHeight = picture.height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = imageSize;
  put(out, header);
  for (int y = picture.height - 1; y >= 0; --y) {
    // Starting from zeros leaves the padding bytes at the row's end defined.
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t pixel = picture.at(x, y);
      row[x * 3 + 0] = static_cast<char>(pixel & 0xFF);
      row[x * 3 + 1] = static_cast<char>((pixel >> 8) & 0xFF);
      row[x * 3 + 2] = static_cast<char>((pixel >> 16) & 0xFF);
    }
    out += row;
  }
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

Picture loadBitmap(const std::string& path) {
  Picture picture;
  std::ifstream file(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t headersSize = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  // A file that could not be opened reads as empty and is turned away here too.
  if (data.size() < headersSize || data[0] != 'B' || data[1] != 'M') return picture;
  BITMAPFILEHEADER fileHeader;
  BITMAPINFOHEADER header;
  std::memcpy(&fileHeader, data.data(), sizeof fileHeader);
  std::memcpy(&header, data.data() + sizeof fileHeader, sizeof header);
  // Only the layout saveBitmap writes is accepted; a negative height would mean top-down rows.
  if (header.biBitCount != 24 || header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight <= 0)
    return picture;
  const int width = header.biWidth;
  const int height = header.biHeight;
  const int stride = bmpStride(width);
  if (data.size() < fileHeader.bfOffBits + static_cast<size_t>(stride) * height) return picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // The file's last row is the top one: with height 240, y = 0 reads the row 239 strides past
    // the pixel offset.
    const auto* row = reinterpret_cast<const unsigned char*>(data.data()) + fileHeader.bfOffBits +
                      static_cast<size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x)
      picture.pixels[static_cast<size_t>(y) * width + x] = rgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
  }
  return picture;
}

}  // namespace vxdriver
