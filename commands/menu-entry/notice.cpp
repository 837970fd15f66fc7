#include "commands/menu-entry/notice.h"

#include <cerrno>
#include <string>
#include <vector>

#include "kit/console.h"
#include "platform/base/system_calls.h"

namespace {

constexpr int Columns = 80;
constexpr int FirstRow = 3;
constexpr int LastRow = 23;
constexpr int Width = Columns - 2;  // a blank column either side
constexpr uint8_t BarColours = 0x1F;
constexpr uint8_t TextColours = 0x07;

// The text in lines of at most Width, broken at blanks where it can. Bytes
// that are no ASCII (a UTF-8 path) show as '?': the screen has code page 437.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  auto flush = [&]() {
    lines.push_back(line);
    line.clear();
  };
  for (char c : text) {
    if (c == '\n') {
      flush();
      continue;
    }
    unsigned char u = static_cast<unsigned char>(c);
    line += (u < 0x20 || u > 0x7E) ? (c == '\t' ? ' ' : '?') : c;
    if (static_cast<int>(line.size()) > Width) {
      size_t blank = line.rfind(' ', Width);
      size_t cut = (blank == std::string::npos || blank == 0) ? Width : blank;
      std::string rest = line.substr(cut == blank ? cut + 1 : cut);
      line.resize(cut);
      flush();
      line = rest;
    }
  }
  if (!line.empty()) flush();
  return lines;
}

void Bar(int row, std::string_view text) {
  for (int column = 1; column <= Columns; ++column) PutCell(column, row, ' ', BarColours);
  int start = (Columns - static_cast<int>(text.size())) / 2 + 1;
  for (size_t i = 0; i < text.size() && start + static_cast<int>(i) <= Columns; ++i) {
    PutCell(start + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), BarColours);
  }
}

}  // namespace

void ShowNotice(std::string_view title, std::string_view text) {
  // The window is named after the program; this one is the entry's.
  static std::string name;
  name = title;
  SetProgramName(name.data());
  StartConsole();
  SetForeground(TextColours & 15);
  SetBackground(TextColours >> 4);
  ClearScreen();
  Bar(1, title);
  std::vector<std::string> lines = Lines(text);
  // When it is long, its end is what tells how it ended.
  size_t room = LastRow - FirstRow + 1;
  size_t first = lines.size() > room ? lines.size() - room : 0;
  for (size_t i = first; i < lines.size(); ++i) {
    PlaceCursor(2, FirstRow + static_cast<int>(i - first));
    WriteText(lines[i]);
  }
  constexpr std::string_view Close = "Press a key to close this window.";
  Bar(25, Close);
  PlaceCursor((Columns - static_cast<int>(Close.size())) / 2 + 1 + static_cast<int>(Close.size()), 25);
  EndProgram(0);
}
