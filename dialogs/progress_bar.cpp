/*
 * Paints a percentage bar with GDI: red for the done part, white for the rest, the number centred
 * on top. The caller passes in the tools and a percentage already within 0 to 100. A framed draw
 * has to come first, since an unframed one repaints only the inside.
 */
#include "dialogs/progress_bar.h"

// Only the red brush is created, so only it needs DeleteObject; the others are stock objects.
ProgressBarTools MakeProgressBarTools() {
  ProgressBarTools tools;
  tools.white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  tools.red = CreateSolidBrush(RGB(255, 0, 0));
  tools.framePen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  tools.nullPen = static_cast<HPEN>(GetStockObject(NULL_PEN));
  return tools;
}

int ClampPercent(int percent) {
  if (percent < 0) return 0;
  if (percent > 100) return 100;
  return percent;
}

void DrawProgressBar(HDC dc, const RECT& bar, int percent, bool withFrame, const ProgressBarTools& tools) {
  int width = bar.right;
  int height = bar.bottom;
  int filled = width * percent / 100;
  HGDIOBJ oldPen;
  HGDIOBJ oldBrush;
  if (withFrame) {
    oldPen = SelectObject(dc, tools.framePen);
    oldBrush = SelectObject(dc, tools.white);
    Rectangle(dc, 0, 0, width, height);
    if (percent != 0) {
      // With a null pen GDI makes the rectangle a pixel smaller each way, so passing height still
      // spares the bottom frame line.
      SelectObject(dc, tools.nullPen);
      SelectObject(dc, tools.red);
      Rectangle(dc, 1, 1, filled, height);
    }
  } else {
    oldPen = SelectObject(dc, tools.nullPen);
    oldBrush = SelectObject(dc, tools.red);
    if (percent != 0) {
      Rectangle(dc, 1, 1, filled, height);
    }
    if (percent != 100) {
      // Painting the remainder also wipes the previous number.
      SelectObject(dc, tools.white);
      Rectangle(dc, filled == 0 ? 1 : filled, 1, width, height);
    }
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);

  SetBkMode(dc, TRANSPARENT);
  char text[8];
  wsprintfA(text, "%u%%", static_cast<unsigned>(percent));
  RECT textRect = bar;
  DrawTextA(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}
