// What the console stored in Screen since the terminal host last looked,
// so that it paints only those cells and never one the program did not
// write: the console's backend notes every store and scroll here, whichever
// host runs, and only the terminal host and its renderer read it.
#pragma once
#include "kit/screen.h"

struct ScreenWrites {
  // Set for a cell each time it is stored (a scroll carries the marks along
  // with the cells); the renderer clears them as it presents the cells.
  bool written[ScreenRows][ScreenColumns];
  // Rows scrolled up since the last look (at most 25): the terminal scrolls
  // with the model, so what it showed moves along.
  int scrolledRows;
};

extern ScreenWrites Writes;

inline void NoteCellStored(int column, int row) { Writes.written[row - 1][column - 1] = true; }
void NoteScrolledUp();
// None written yet, nothing scrolled: the page as the host lays it at start.
void ForgetWrites();
