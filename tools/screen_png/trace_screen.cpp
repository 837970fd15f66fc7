/*
 * Reads screens out of a JSON Lines trace by matching fixed text instead of parsing JSON, so
 * spacing and field order matter. ReadTracedScreens picks the lines that hold a screen and passes
 * each to ParseTracedScreen, which walks one index forward through the line. The helpers advance
 * that index only when they succeed, and the first mismatch rejects the line.
 */
#include "tools/screen_png/trace_screen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads "digits" at at; moves at past them.
bool TakeNumber(const std::string& line, size_t& at, int& value) {
  size_t start = at;
  value = 0;
  // Six digits at most, so value cannot overflow an int; a seventh stays unread and fails the
  // literal expected next.
  while (at < line.size() && line[at] >= '0' && line[at] <= '9' && at - start < 6)
    value = value * 10 + (line[at++] - '0');
  return at > start;
}

bool TakeLiteral(const std::string& line, size_t& at, const char* literal) {
  size_t length = std::strlen(literal);
  if (line.compare(at, length, literal) != 0) return false;
  at += length;
  return true;
}

}  // namespace

// On false, screen may already be partly filled.
bool ParseTracedScreen(const std::string& line, TracedScreen& screen) {
  size_t at = 0;
  if (!TakeLiteral(line, at, "{\"event\":\"")) return false;
  size_t end = line.find('"', at);
  if (end == std::string::npos) return false;
  screen.event = line.substr(at, end - at);
  // Inside the text rows every quote is escaped, so these markers can
  // only be the screen's own fields.
  at = line.find(",\"screen\":{\"cursor\":[", end);
  if (at == std::string::npos) return false;
  at += std::strlen(",\"screen\":{\"cursor\":[");
  if (!TakeNumber(line, at, screen.cursorColumn) || !TakeLiteral(line, at, ",") ||
      !TakeNumber(line, at, screen.cursorRow) || !TakeLiteral(line, at, "]")) {
    return false;
  }
  at = line.find(",\"cells\":[\"", at);
  if (at == std::string::npos) return false;
  at += std::strlen(",\"cells\":[\"");
  for (int row = 0; row < ScreenRows; ++row) {
    if (row > 0 && !TakeLiteral(line, at, "\",\"")) return false;
    // This one check covers the whole row, so the digit loop can index line without testing its
    // end.
    if (at + ScreenColumns * 4 > line.size()) return false;
    for (int column = 0; column < ScreenColumns; ++column) {
      int digits[4];
      for (int& d : digits) {
        d = HexDigit(line[at++]);
        if (d < 0) return false;
      }
      // Four hex digits make a cell, two per byte: "1F07" gives 0x1F, then 0x07.
      screen.cells[row][column] = {static_cast<uint8_t>(digits[0] * 16 + digits[1]),
                                   static_cast<uint8_t>(digits[2] * 16 + digits[3])};
    }
  }
  return TakeLiteral(line, at, "\"]}");
}

// Appends to screens without clearing it; screens read before a broken line stay there. A trace
// with no screens still succeeds.
bool ReadTracedScreens(const char* path, std::vector<TracedScreen>& screens, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = std::string("cannot read ") + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Skipped lines still count, so number matches the line in the file.
    if (line.find(",\"screen\":") == std::string::npos) continue;
    TracedScreen screen;
    if (!ParseTracedScreen(line, screen)) {
      reason = std::string(path) + ":" + std::to_string(number) + ": not a screen of the trace";
      return false;
    }
    screens.push_back(screen);
  }
  return true;
}
