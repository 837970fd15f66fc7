/*
 * Turns the text of a trace into a Run and answers questions about it. ReadTrace splits the text
 * into lines and passes whole event lines to EventFrom, which uses ParseTraceEvent and ScreenFrom;
 * the Run methods then filter the events in trace order. Screen keeps its cells as hex text, which
 * Char and Attribute decode on demand, so their offsets must match the layout ScreenFrom writes.
 */
#include "tests/support/scenario.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/program/trace_reader.h"
#include "tests/support/scenario_trace.h"

namespace scenario {
namespace {

// The screen with its cells in the trace's own hex, four digits a cell.
Screen ScreenFrom(const TracedScreen& traced) {
  // Upper case, as HexValue reads no other letters. A cell with character 0x41 and attribute 0x1F
  // becomes "411F".
  constexpr char Digits[] = "0123456789ABCDEF";
  Screen s;
  s.text.assign(traced.text.begin(), traced.text.end());
  for (const auto& row : traced.cells) {
    std::string hex;
    for (const TextCell& cell : row)
      for (uint8_t byte : {cell.ch, cell.attribute}) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 15];
      }
    s.cells.push_back(hex);
  }
  s.cursorColumn = traced.cursorColumn;
  s.cursorRow = traced.cursorRow;
  s.foreground = traced.foreground;
  s.background = traced.background;
  return s;
}

// An event of the trace, read by the one trace reader; a line that begins
// as an event but is none fails the run's test.
Event EventFrom(const std::string& line) {
  TraceEvent traced;
  // The line is cut to 200 bytes because one that carries a screen is very long.
  if (!ParseTraceEvent(line, traced)) throw std::runtime_error("trace: not an event: " + line.substr(0, 200));
  Event e;
  e.event = traced.event;
  e.code = traced.code;
  e.hz = traced.hz;
  e.ms = traced.ms;
  if (traced.screen) e.screen = ScreenFrom(*traced.screen);
  return e;
}

int HexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

}  // namespace

std::vector<std::string> Glyphs(const std::string& row) {
  std::vector<std::string> out;
  for (size_t i = 0; i < row.size();) {
    unsigned char c = static_cast<unsigned char>(row[i]);
    // The lead byte gives the glyph's length: 0xE2 is below 0xF0, so 3 bytes. The row must be
    // valid UTF-8; substr clips a glyph cut off at the end.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(row.substr(i, n));
    i += n;
  }
  return out;
}

// Columns and rows count from 1: column 2 begins at digit 4. A row or column outside the screen
// makes at() throw, 0 included, since the index wraps to a huge value.
uint8_t Screen::Char(int column, int row) const {
  const std::string& r = cells.at(row - 1);
  size_t at = static_cast<size_t>(column - 1) * 4;
  return static_cast<uint8_t>(HexValue(r.at(at)) * 16 + HexValue(r.at(at + 1)));
}

uint8_t Screen::Attribute(int column, int row) const {
  const std::string& r = cells.at(row - 1);
  size_t at = static_cast<size_t>(column - 1) * 4 + 2;
  return static_cast<uint8_t>(HexValue(r.at(at)) * 16 + HexValue(r.at(at + 1)));
}

std::string Screen::Row(int row) const {
  std::string r = text.at(row - 1);
  // On a blank row the search gives npos, and npos + 1 is 0, so the whole row is erased.
  r.erase(r.find_last_not_of(' ') + 1);
  return r;
}

std::string Screen::Text(int column, int row, int count) const {
  std::vector<std::string> glyphs = Glyphs(text.at(row - 1));
  std::string out;
  // Counts glyphs, not bytes, and stops at the row's end when count reaches past it.
  for (int i = column - 1; i < column - 1 + count && i < static_cast<int>(glyphs.size()); ++i) out += glyphs[i];
  return out;
}

std::vector<Screen> Run::ReadScreens() const {
  std::vector<Screen> found;
  for (const Event& e : trace)
    if (e.event == "read" && e.screen) found.push_back(*e.screen);
  return found;
}

// The reference points into trace, so it holds only while the Run lives and its trace is
// unchanged. A program that was killed may leave no exit event, hence the stderr text in the
// error.
const Screen& Run::FinalScreen() const {
  for (auto it = trace.rbegin(); it != trace.rend(); ++it)
    if (it->event == "exit" && it->screen) return *it->screen;
  throw std::runtime_error("trace has no exit event; stderr: " + err);
}

std::vector<int> Run::Keys() const {
  std::vector<int> found;
  for (const Event& e : trace)
    if (e.event == "key") found.push_back(e.code);
  return found;
}

std::vector<std::string> Run::Sounds() const {
  std::vector<std::string> found;
  for (const Event& e : trace) {
    if (e.event == "tone") found.push_back("tone " + std::to_string(e.hz));
    if (e.event == "silence") found.push_back("silence");
    if (e.event == "pause") found.push_back("pause " + std::to_string(e.ms));
  }
  return found;
}

int Run::Count(const std::string& event) const {
  int n = 0;
  for (const Event& e : trace) n += e.event == event;
  return n;
}

// Appends to the run. Reaching the end of the input while reading a line means it had no newline,
// so it goes to the stray lines even if it begins as an event.
void ReadTrace(const std::string& trace, Run& run) {
  std::istringstream in(trace);
  std::string line;
  // A line without its end was cut off by a SIGKILL: no event either.
  while (std::getline(in, line))
    if (line.rfind("{\"event\":", 0) != 0 || in.eof()) {
      if (!line.empty()) run.strayTraceLines.push_back(line);
    } else {
      run.trace.push_back(EventFrom(line));
    }
}

// Built by length, since a literal starting with a zero byte would convert to an empty string.
std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }
std::string Break() { return std::string(2, '\0'); }

// A file that cannot be opened reads as empty; a caller that must tell the two apart checks for
// existence first.
std::string ReadFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace scenario
