/*
 * Draws a window in layers through the console's cursor and colour calls: fill and side shadow row
 * by row, then the bottom shadow, then the frame over the fill. What was on the screen there is
 * not saved. The console's colours are shared state, and drawing leaves them white on the window's
 * background, so a WriteAt straight afterwards uses those.
 */
#include "kit/window.h"

#include "kit/console.h"

namespace {

constexpr uint8_t LightShade = 176;
constexpr uint8_t VerticalLine = 179;
constexpr uint8_t HorizontalLine = 196;
constexpr uint8_t TopLeftCorner = 218;
constexpr uint8_t TopRightCorner = 191;
constexpr uint8_t BottomLeftCorner = 192;
constexpr uint8_t BottomRightCorner = 217;

constexpr int ShadowForeground = 1;  // blue on black
constexpr int ShadowBackground = 0;
constexpr int FrameForeground = 15;  // white

void WriteCharAt(int column, int row, uint8_t ch) {
  PlaceCursor(column, row);
  WriteChar(ch);
}

}  // namespace

void WriteAt(int column, int row, std::string_view text) {
  PlaceCursor(column, row);
  WriteText(text);
}

// With left 10 and right 30, the fill covers columns 10 to 29, the frame stands in 11 and 28, and
// column 30 is shadow. The shadow also takes row bottom + 1, so bottom can be 24 at most.
void DrawFramedWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t background) {
  // Fill and right shadow; the shadow starts on the second row.
  for (int y = top; y <= bottom; ++y) {
    PlaceCursor(left, y);
    SetBackground(background);
    WritePadded(' ', right - left);
    PlaceCursor(right, y);
    SetBackground(ShadowBackground);
    SetForeground(ShadowForeground);
    if (y > top) WriteChar(LightShade);
  }
  for (int x = left + 1; x <= right; ++x) {
    PlaceCursor(x, bottom + 1);
    SetBackground(ShadowBackground);
    SetForeground(ShadowForeground);
    WriteChar(LightShade);
  }
  SetBackground(background);
  SetForeground(FrameForeground);
  for (int x = left + 2; x <= right - 3; ++x) {
    WriteCharAt(x, top, HorizontalLine);
    WriteCharAt(x, bottom, HorizontalLine);
  }
  for (int y = top + 1; y <= bottom - 1; ++y) {
    WriteCharAt(left + 1, y, VerticalLine);
    WriteCharAt(right - 2, y, VerticalLine);
  }
  WriteCharAt(left + 1, top, TopLeftCorner);
  WriteCharAt(left + 1, bottom, BottomLeftCorner);
  WriteCharAt(right - 2, top, TopRightCorner);
  WriteCharAt(right - 2, bottom, BottomRightCorner);
}
