// A console program for the blink test: the word BLINK in blinking yellow
// on blue beside a steady copy, the cursor below, then a key ends it.
#include "kit/console.h"

int main() {
  StartConsole();
  constexpr char Word[] = "BLINK";
  for (int i = 0; Word[i]; ++i) {
    PutCell(3 + i, 2, static_cast<uint8_t>(Word[i]), 0x9E);  // bit 7: blinks
    PutCell(10 + i, 2, static_cast<uint8_t>(Word[i]), 0x1E);
  }
  PlaceCursor(5, 4);
  GetKey();
  EndProgram(0);
}
