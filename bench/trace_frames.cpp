/*
 * Turns a trace file into plain arrays of characters and attributes that can be replayed or
 * compared without the trace reader's own types.
 */
#include "bench/trace_frames.h"

#include "platform/program/trace_reader.h"

std::vector<Frame> ReadFrames(const std::string& path) {
  std::vector<TraceEvent> screens;
  std::string reason;
  std::vector<Frame> frames;
  // A file that cannot be read gives an empty list; the reason is not passed on, so callers test
  // for emptiness.
  if (!ReadTracedScreens(path.c_str(), screens, &reason)) return frames;
  for (const TraceEvent& e : screens) {
    Frame frame;
    frame.cursor_column = e.screen->cursorColumn;
    frame.cursor_row = e.screen->cursorRow;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        frame.ch[row][column] = e.screen->cells[row][column].ch;
        frame.attribute[row][column] = e.screen->cells[row][column].attribute;
      }
    }
    frames.push_back(frame);
  }
  return frames;
}

// A cell counts once even if both its character and its attribute differ, and the cursor position
// is not compared.
int ChangedCells(const Frame& a, const Frame& b) {
  int changed = 0;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      if (a.ch[row][column] != b.ch[row][column] || a.attribute[row][column] != b.attribute[row][column]) ++changed;
  return changed;
}
