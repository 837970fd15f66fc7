// The framed window every dialog is drawn in: a filled rectangle, a white
// single-line frame one column in from its sides, a light-shade shadow.
#pragma once
#include <cstdint>

#include <string_view>

void DrawFramedWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t background);

// A dialog text at its fixed place, in the colours current.
void WriteAt(int column, int row, std::string_view text);

struct PlacedText {
  int column;
  int row;
  std::string_view text;
};
