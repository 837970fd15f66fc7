#include "bench/trace_frames.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

int Hex(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

bool ParseFrame(const std::string& line, Frame& frame) {
  size_t cursor = line.find("\"cursor\":[");
  size_t cells = line.find("\"cells\":[");
  if (cursor == std::string::npos || cells == std::string::npos) return false;
  const char* at = line.c_str() + cursor + 10;
  char* end = nullptr;
  frame.cursor_column = static_cast<int>(std::strtol(at, &end, 10));
  frame.cursor_row = static_cast<int>(std::strtol(end + 1, nullptr, 10));
  size_t pos = cells + 9;
  for (int row = 0; row < 25; ++row) {
    pos = line.find('"', pos);
    if (pos == std::string::npos || pos + 1 + 320 > line.size()) return false;
    const char* hex = line.c_str() + pos + 1;
    for (int column = 0; column < 80; ++column) {
      const char* cell = hex + column * 4;
      frame.ch[row][column] = static_cast<uint8_t>(Hex(cell[0]) * 16 + Hex(cell[1]));
      frame.attribute[row][column] = static_cast<uint8_t>(Hex(cell[2]) * 16 + Hex(cell[3]));
    }
    pos += 1 + 320 + 1;
  }
  return true;
}

}  // namespace

std::vector<Frame> ReadFrames(const std::string& path) {
  std::vector<Frame> frames;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("\"screen\":") == std::string::npos) continue;
    Frame frame;
    if (ParseFrame(line, frame)) frames.push_back(frame);
  }
  return frames;
}

int ChangedCells(const Frame& a, const Frame& b) {
  int changed = 0;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      if (a.ch[row][column] != b.ch[row][column] || a.attribute[row][column] != b.attribute[row][column]) ++changed;
  return changed;
}
