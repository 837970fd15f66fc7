// The screens of a HERO_TRACE file (JSON Lines), as cells and cursor.
#pragma once
#include <string>
#include <vector>

#include "kit/screen.h"

struct TracedScreen {
  std::string event;  // read, pause or exit
  TextCell cells[ScreenRows][ScreenColumns];
  int cursorColumn;
  int cursorRow;
};

// The screen of one trace line; false when the line has none or it is
// not well formed.
bool ParseTracedScreen(const std::string& line, TracedScreen& screen);
// Every screen of the trace file, in order; false with a reason when the
// file cannot be read or a line with a screen is broken.
bool ReadTracedScreens(const char* path, std::vector<TracedScreen>& screens, std::string& reason);
