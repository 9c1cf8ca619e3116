#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "dialogs/progress_bar.h"

namespace {

const COLORREF BLACK = RGB(0, 0, 0);
const COLORREF WHITE = RGB(255, 255, 255);
const COLORREF RED = RGB(255, 0, 0);
const COLORREF UNTOUCHED = RGB(0, 128, 0);  // what the bitmap holds before the bar is drawn

// A 24-bit bitmap selected into a memory device context, so drawn pixels can be read back.
struct Canvas {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
  int width;
  int height;
};

Canvas MakeCanvas(int width, int height, COLORREF fill) {
  Canvas canvas{CreateCompatibleDC(nullptr), nullptr, nullptr, width, height};
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits;
  canvas.bitmap = CreateDIBSection(canvas.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  canvas.previous = SelectObject(canvas.dc, canvas.bitmap);
  HBRUSH brush = CreateSolidBrush(fill);
  RECT all = {0, 0, width, height};
  FillRect(canvas.dc, &all, brush);
  DeleteObject(brush);
  return canvas;
}

void FreeCanvas(Canvas& canvas) {
  SelectObject(canvas.dc, canvas.previous);
  DeleteObject(canvas.bitmap);
  DeleteDC(canvas.dc);
}

const int W = 250;
const int H = 20;
const RECT BAR = {0, 0, W, H};
// The percentage text is centred; columns outside this band hold only the bar itself.
const int TEXT_BAND_LEFT = W / 2 - 40;
const int TEXT_BAND_RIGHT = W / 2 + 40;

bool InTextBand(int x) { return x >= TEXT_BAND_LEFT && x <= TEXT_BAND_RIGHT; }

// The colour each column of an interior row must have. With the null pen, Rectangle fills up to
// one pixel short of its right edge, so red ends at filled - 2.
COLORREF ExpectedInterior(int x, int filled, COLORREF between) {
  if (x <= filled - 2) return RED;
  if (x == filled - 1) return between;
  return WHITE;
}

class ProgressBarDrawing : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { tools = MakeProgressBarTools(); }
  void TearDown() override { DeleteObject(tools.red); }
  ProgressBarTools tools;
};

TEST_P(ProgressBarDrawing, FullRedrawDrawsFrameRedPartAndWhiteRest) {
  int percent = ClampPercent(GetParam());
  int filled = W * percent / 100;
  Canvas canvas = MakeCanvas(W, H, UNTOUCHED);
  DrawProgressBar(canvas.dc, BAR, percent, true, tools);

  for (int x = 0; x < W; ++x) {
    EXPECT_EQ(GetPixel(canvas.dc, x, 0), BLACK) << "top frame at " << x;
    EXPECT_EQ(GetPixel(canvas.dc, x, H - 1), BLACK) << "bottom frame at " << x;
  }
  for (int y = 0; y < H; ++y) {
    EXPECT_EQ(GetPixel(canvas.dc, 0, y), BLACK);
    EXPECT_EQ(GetPixel(canvas.dc, W - 1, y), BLACK);
  }
  for (int y : {1, H / 2, H - 2}) {
    for (int x = 1; x < W - 1; ++x) {
      if (InTextBand(x)) continue;
      ASSERT_EQ(GetPixel(canvas.dc, x, y), percent == 0 ? WHITE : ExpectedInterior(x, filled, WHITE))
          << "at " << x << "," << y << " for " << percent << "%";
    }
  }
  FreeCanvas(canvas);
}

TEST_P(ProgressBarDrawing, UpdateRedrawsOnlyTheInterior) {
  int percent = ClampPercent(GetParam());
  int filled = W * percent / 100;
  Canvas canvas = MakeCanvas(W, H, UNTOUCHED);
  DrawProgressBar(canvas.dc, BAR, percent, false, tools);

  for (int x = 0; x < W; x += 7) {
    EXPECT_EQ(GetPixel(canvas.dc, x, 0), UNTOUCHED) << "the frame is left as it was, at " << x;
    EXPECT_EQ(GetPixel(canvas.dc, x, H - 1), UNTOUCHED);
  }
  EXPECT_EQ(GetPixel(canvas.dc, 0, H / 2), UNTOUCHED);
  EXPECT_EQ(GetPixel(canvas.dc, W - 1, H / 2), UNTOUCHED);
  for (int y : {1, H - 2}) {
    for (int x = 1; x < W - 1; ++x) {
      if (InTextBand(x)) continue;
      // At 0 the white part starts at 1; otherwise the column at filled - 1 stays as it was.
      COLORREF expected = percent == 0 ? WHITE : ExpectedInterior(x, filled, UNTOUCHED);
      ASSERT_EQ(GetPixel(canvas.dc, x, y), expected) << "at " << x << "," << y << " for " << percent << "%";
    }
  }
  FreeCanvas(canvas);
}

// The text is "n%" centred on one line: compare the dark pixels with the same text drawn alone.
TEST_P(ProgressBarDrawing, WritesThePercentageCentred) {
  int percent = ClampPercent(GetParam());
  Canvas bar = MakeCanvas(W, H, UNTOUCHED);
  DrawProgressBar(bar.dc, BAR, percent, true, tools);
  Canvas reference = MakeCanvas(W, H, WHITE);
  SetBkMode(reference.dc, TRANSPARENT);
  char text[8];
  wsprintfA(text, "%d%%", percent);
  RECT rect = BAR;
  DrawTextA(reference.dc, text, -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);

  int dark = 0;
  for (int y = 1; y < H - 1; ++y) {
    for (int x = 1; x < W - 1; ++x) {
      bool expectedDark = GetPixel(reference.dc, x, y) == BLACK;
      dark += expectedDark;
      ASSERT_EQ(GetPixel(bar.dc, x, y) == BLACK, expectedDark) << "at " << x << "," << y;
    }
  }
  EXPECT_GT(dark, 0) << "no text was drawn";
  FreeCanvas(reference);
  FreeCanvas(bar);
}

INSTANTIATE_TEST_SUITE_P(Percentages, ProgressBarDrawing, testing::Values(0, 33, 100, 150, -5, 1, 99));

TEST(ClampPercent, KeepsTheValueWithin0To100) {
  struct ClampCase {
    int in, out;
  };
  for (ClampCase c : {ClampCase{-5, 0}, {INT_MIN, 0}, {0, 0}, {42, 42}, {100, 100}, {101, 100}, {150, 100}}) {
    EXPECT_EQ(ClampPercent(c.in), c.out) << c.in;
  }
}

}  // namespace
