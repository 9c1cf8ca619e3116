/*
 * Places real pop-up windows at known rectangles, centres them and compares the resulting screen
 * rectangle edge by edge. Each row of the table runs as its own test, numbered by its index, while
 * the trace supplies the readable name. The expected values hold only for the display size stated
 * below.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "launcher/main_window.h"
#include "tests/support/test_windows.h"

// The test display is 1024 x 768.
struct CenterCase {
  const char* name;
  RECT reference;  // the owner; left == right means none, so the desktop is the reference
  SIZE window;
  RECT expected;
};

// In the second row (301 - 200) / 2 gives 50 and 100 + (301 - 100) / 2 gives 200. In the fifth,
// 900 + 50 = 950 would end at 1150, so the window moves back to 824. In the last, 1 - 6 = -5
// halves to -2 and left is 398; rounding down would give 397.
static const CenterCase CENTER_CASES[] = {
    {"640x480 on the desktop", {0, 0, 0, 0}, {640, 480}, {192, 144, 832, 624}},
    {"200 over 301 at left 0, halves truncated", {0, 100, 301, 401}, {200, 100}, {50, 200, 250, 300}},
    {"wider and taller than the screen", {0, 0, 0, 0}, {1200, 900}, {0, 0, 1024, 768}},
    {"over a reference partly off the left edge", {-300, 100, 100, 300}, {300, 100}, {0, 150, 300, 250}},
    {"over a reference partly off the right edge", {900, 600, 1200, 800}, {200, 100}, {824, 650, 1024, 750}},
    {"odd negative difference over a narrow owner", {400, 300, 401, 301}, {6, 6}, {398, 298, 404, 304}},
};

void PrintTo(const CenterCase& c, std::ostream* out) { *out << c.name; }

class CenterWindowOverParentTest : public testing::TestWithParam<CenterCase> {};

TEST_P(CenterWindowOverParentTest, PlacesWindowAndKeepsItOnScreen) {
  const CenterCase& c = GetParam();
  SCOPED_TRACE(c.name);
  HWND owner = nullptr;
  if (c.reference.right != c.reference.left) {
    owner = CreateTestPopup(c.reference.left, c.reference.top, c.reference.right - c.reference.left,
                            c.reference.bottom - c.reference.top);
    ASSERT_NE(owner, nullptr);
    // A reference shifted by the system would make the expected values meaningless, so its
    // position is checked first.
    RECT placed = WindowRectOf(owner);
    ASSERT_EQ(placed.left, c.reference.left) << "the reference could not be placed";
  }
  HWND window = CreateTestPopup(10, 10, c.window.cx, c.window.cy, owner);
  ASSERT_NE(window, nullptr);

  CenterWindowOverParent(window);

  RECT rect = WindowRectOf(window);
  EXPECT_EQ(rect.left, c.expected.left);
  EXPECT_EQ(rect.top, c.expected.top);
  EXPECT_EQ(rect.right, c.expected.right);
  EXPECT_EQ(rect.bottom, c.expected.bottom);
  DestroyWindow(window);
  if (owner != nullptr) DestroyWindow(owner);
}

INSTANTIATE_TEST_SUITE_P(Cases, CenterWindowOverParentTest, testing::ValuesIn(CENTER_CASES),
                         [](const testing::TestParamInfo<CenterCase>& info) {
                           return "case" + std::to_string(info.index);
                         });
