/*
 * Blink phases are worked out from elapsed milliseconds alone, by way of a count of VGA frames, so
 * nothing is kept between calls. The drawing takes a phase from its caller, looks up each cell's
 * glyph and colours, and writes RGB bytes into the caller's buffer. The whole screen goes cell by
 * cell through the routine that also redraws a single cell.
 */
#include "platform/vga_window/vga_screen.h"

#include "platform/vga_window/vga_font.h"

namespace {

constexpr int CursorHalfFrames = 8;
constexpr int TextHalfFrames = 16;
// The BIOS's cursor in 16-line cells: scan lines 13 and 14.
constexpr int CursorFirstLine = 13;
constexpr int CursorLastLine = 14;

int64_t FrameAt(int64_t elapsed_ms) { return elapsed_ms * VgaFrameRateMilliHz / 1000000; }

// The first millisecond at which frame has begun.
int64_t MsOfFrame(int64_t frame) { return (frame * 1000000 + VgaFrameRateMilliHz - 1) / VgaFrameRateMilliHz; }

}  // namespace

VgaBlink VgaBlinkAt(int64_t elapsed_ms) {
  int64_t frame = FrameAt(elapsed_ms);
  return {(frame / CursorHalfFrames) % 2 == 0, (frame / TextHalfFrames) % 2 == 0};
}

// The start of the next phase is rounded up so that the wait ends inside it: from 0 ms the next
// change is frame 8, which begins at 115 ms; at 114 ms FrameAt still gives 7.
int VgaMsToNextBlink(int64_t elapsed_ms) {
  int64_t frame = FrameAt(elapsed_ms);
  int64_t next =
      (frame / CursorHalfFrames + 1) * CursorHalfFrames;  // the cursor's change comes first, or with the text's
  int64_t ms = MsOfFrame(next) - elapsed_ms;
  return ms < 1 ? 1 : static_cast<int>(ms);
}

void RenderVgaCell(const TextCell (&cells)[ScreenRows][ScreenColumns], int column, int row, int cursor_column,
                   int cursor_row, VgaBlink blink, uint8_t* rgb) {
  const TextCell& cell = cells[row - 1][column - 1];
  const VgaColour& fg = VgaPalette[cell.attribute & 15];
  const VgaColour& bg = VgaPalette[(cell.attribute >> 4) & 7];
  // Bit 7 only blinks the character and is masked out of the background: 0x9E is colour 14 on
  // colour 1, blinking.
  bool shown = blink.textOn || (cell.attribute & 0x80) == 0;
  bool cursor = blink.cursorOn && column == cursor_column && row == cursor_row;
  for (int line = 0; line < VgaCellHeight; ++line) {
    unsigned bits = shown ? VgaFont[cell.ch][line] : 0;
    // Nine pixels, bit 8 the leftmost.
    unsigned pixels = bits << 1;
    if (VgaRepeatsEighthColumn(cell.ch)) pixels |= bits & 1;
    // Replaces the glyph's line at full width in the foreground colour, so the cursor shows even
    // while the character is blinked off.
    if (cursor && line >= CursorFirstLine && line <= CursorLastLine) pixels = 0x1FF;
    uint8_t* p = rgb + (static_cast<long>((row - 1) * VgaCellHeight + line) * VgaWidth + (column - 1) * VgaCellWidth) *
                           VgaPixelBytes;
    for (int x = VgaCellWidth - 1; x >= 0; --x) {
      const VgaColour& colour = (pixels >> x) & 1 ? fg : bg;
      *p++ = colour.r;
      *p++ = colour.g;
      *p++ = colour.b;
    }
  }
}

void RenderVgaScreen(const TextCell (&cells)[ScreenRows][ScreenColumns], int cursor_column, int cursor_row,
                     VgaBlink blink, uint8_t* rgb) {
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      RenderVgaCell(cells, column, row, cursor_column, cursor_row, blink, rgb);
    }
  }
}
