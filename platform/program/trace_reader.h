// The events of a HERO_TRACE file (JSON Lines) read back, beside trace.cpp
// that writes them: the one reader of the trace for screen_png, the tests,
// the benchmarks and the fuzz target.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/screen.h"

struct TracedScreen {
  std::array<std::string, ScreenRows> text;  // each row's glyphs, UTF-8
  TextCell cells[ScreenRows][ScreenColumns];
  int cursorColumn = 1;
  int cursorRow = 1;
  int foreground = 7;
  int background = 0;
};

struct TraceEvent {
  std::string event;                   // read, key, tone, silence, pause, break, exit
  int code = -1;                       // key, exit
  int hz = 0;                          // tone
  int ms = 0;                          // pause
  std::optional<TracedScreen> screen;  // read, pause, exit
};

// One line of the trace; false when it is no well-formed event. Fields the
// reader does not know are passed over, so a trace may gain some.
bool ParseTraceEvent(std::string_view line, TraceEvent& event);
// The screen of one trace line; false when the line has none or is no
// well-formed event.
bool ParseTracedScreen(std::string_view line, TracedScreen& screen);
// Every event of the trace file that holds a screen, in order; false with a
// reason in *err when the file cannot be read or such a line is broken. Lines
// without a screen are passed over unread: a trace cut short by a killed
// program still gives its screens.
bool ReadTracedScreens(const char* path, std::vector<TraceEvent>& screens, std::string* err);
