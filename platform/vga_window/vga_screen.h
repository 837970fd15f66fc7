// The VGA's 720x400 text picture of the screen model: 9x16 cells, the 16
// colours, blink and the underline cursor. The window and the screen
// pictures both draw with this one routine, so they cannot differ.
#pragma once
#include <cstdint>

#include "kit/screen.h"
#include "platform/pc/vga_palette.h"

constexpr int VgaCellWidth = 9;
constexpr int VgaCellHeight = 16;
constexpr int VgaWidth = ScreenColumns * VgaCellWidth;  // 720
constexpr int VgaHeight = ScreenRows * VgaCellHeight;   // 400
constexpr int VgaPixelBytes = 3;                        // R, G, B

// The VGA blinks at its frame rate: 70 frames a second, the cursor 8 frames
// on and 8 off, blinking characters 16 on and 16 off.
constexpr int VgaFrameRateMilliHz = 70086;
struct VgaBlink {
  bool cursorOn;  // the cursor's underline is shown
  bool textOn;    // characters with attribute bit 7 are shown
};
VgaBlink VgaBlinkAt(int64_t elapsed_ms);
// Milliseconds from elapsed_ms until either phase changes (at least 1).
int VgaMsToNextBlink(int64_t elapsed_ms);

// True for the line-drawing codes whose ninth column repeats the eighth.
inline bool VgaRepeatsEighthColumn(uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

// Draws cells with the cursor at (cursor_column, cursor_row), 1-based, into
// rgb: VgaHeight rows of VgaWidth pixels, VgaPixelBytes each.
void RenderVgaScreen(const TextCell (&cells)[ScreenRows][ScreenColumns], int cursor_column, int cursor_row,
                     VgaBlink blink, uint8_t* rgb);
// The same for one cell (column, row 1-based): what a change of the blink
// phase alone needs drawn again.
void RenderVgaCell(const TextCell (&cells)[ScreenRows][ScreenColumns], int column, int row, int cursor_column,
                   int cursor_row, VgaBlink blink, uint8_t* rgb);
