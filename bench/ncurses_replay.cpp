// Draws the frames of a HERO_TRACE file with ncurses on its terminal, one
// refresh per frame, the cursor where the console had it: what ncurses
// would send for the same screens the terminal host presented.
// Usage: ncurses_replay TRACE
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cwchar>

#include "bench/trace_frames.h"
#include "platform/base/cp437.h"

namespace {

// DOS numbers its colours blue-green-red, curses red-green-blue.
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short PairOf(uint8_t attribute) { return static_cast<short>(1 + ((attribute >> 4) & 7) * 16 + (attribute & 15)); }

void DefinePairs() {
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      short fg = static_cast<short>(CursesColour[foreground & 7] + (foreground >= 8 ? 8 : 0));
      init_pair(PairOf(static_cast<uint8_t>(background * 16 + foreground)), fg, CursesColour[background]);
    }
  }
}

void Draw(const Frame& frame) {
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      uint8_t attribute = frame.attribute[row][column];
      wchar_t glyph[2] = {static_cast<wchar_t>(Cp437Glyphs[frame.ch[row][column]]), 0};
      cchar_t cell;
      setcchar(&cell, glyph, (attribute & 0x80) ? A_BLINK : A_NORMAL, PairOf(attribute & 0x7F), nullptr);
      // The bottom right cell too: curses scrolls only when told to.
      mvadd_wch(row, column, &cell);
    }
  }
  move(frame.cursor_row - 1, frame.cursor_column - 1);
  refresh();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ncurses_replay TRACE\n");
    return 2;
  }
  std::vector<Frame> frames = ReadFrames(argv[1]);
  if (frames.empty()) {
    std::fprintf(stderr, "ncurses_replay: no frames in %s\n", argv[1]);
    return 1;
  }
  std::setlocale(LC_ALL, "C.UTF-8");
  initscr();
  start_color();
  DefinePairs();
  scrollok(stdscr, FALSE);
  for (const Frame& frame : frames) Draw(frame);
  endwin();
  return 0;
}
