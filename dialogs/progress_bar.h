// Drawing of the progress dialog's percentage bar, apart from its messages so that it can be drawn
// into any device context.
#pragma once
#include <windows.h>

// The pens and brushes the bar is drawn with; only the red brush is owned by whoever made it.
struct ProgressBarTools {
  HBRUSH white;
  HBRUSH red;
  HPEN framePen;
  HPEN nullPen;
};

// The stock objects and a new red brush.
ProgressBarTools MakeProgressBarTools();

int ClampPercent(int percent);

// Draws the bar for a percent already clamped into 0..100 into bar (left and top 0): the red part,
// the white rest and the centred "n%" text. withFrame redraws the black frame and the whole
// interior; without it only the interior is brought up to date.
void DrawProgressBar(HDC dc, const RECT& bar, int percent, bool withFrame, const ProgressBarTools& tools);
