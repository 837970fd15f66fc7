// The screens of a HERO_TRACE file: each read, pause and exit event holds
// the whole screen as it stood when the console flushed it. They are the
// frames the terminal host presented, in order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Frame {
  int cursor_column = 1, cursor_row = 1;
  uint8_t ch[25][80];
  uint8_t attribute[25][80];
};

// The frames of the trace file (read by the one trace reader), in order;
// empty when it cannot be read.
std::vector<Frame> ReadFrames(const std::string& path);
// Cells that differ between two frames.
int ChangedCells(const Frame& a, const Frame& b);
