#include "platform/terminal/screen_writes.h"

#include <cstring>

ScreenWrites Writes;

void NoteScrolledUp() {
  // Cells move with their written marks: a cell never written stays so.
  std::memmove(Writes.written[0], Writes.written[1], sizeof Writes.written[0] * (ScreenRows - 1));
  std::memset(Writes.written[ScreenRows - 1], 0, sizeof Writes.written[0]);
  // More than a screenful scrolls everything out alike; the count stays small.
  if (Writes.scrolledRows < ScreenRows) ++Writes.scrolledRows;
}

void ForgetWrites() {
  std::memset(Writes.written, 0, sizeof Writes.written);
  Writes.scrolledRows = 0;
}
