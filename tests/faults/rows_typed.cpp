// Rows of text typed at the terminal.
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/terminal/vt_screen.h"

#include <gtest/gtest.h>

#include "tests/faults/fault_table.h"

namespace fault_table {

// The terminal took nothing but the renderer's own sequences: the title
// screen was never cleared, and the typed escapes stand as glyphs, the Esc
// key as its arrow, the bell as nothing, the bursts dropped as no keys.
void ShowsEscapeTextAsGlyphs(const World&, const Result& r) {
  // The bell a typed code 7 rings is the console's own (WriteChar rings it).
  std::string output = r.terminalOutput;
  std::erase(output, '\a');
  vt::Terminal terminal(80, 25);
  terminal.Feed(output);
  for (const std::string& fault : terminal.faults()) ADD_FAILURE() << "terminal got: " << fault;
  auto row = [&terminal](int column, int row_number, int count) {
    std::u32string text;
    for (int c = column; c < column + count; ++c) text += terminal.At(c, row_number).glyph;
    return text;
  };
  // The closing Ctrl-C leaves the shell below the screen, a row up.
  EXPECT_TRUE(row(1, 1, 80) == std::u32string(80, U'\u2591'));
  EXPECT_TRUE(row(7, 5, 27) == U"Directory: C:\\\u2190[2J\u2190]0;TITLE");
  EXPECT_EQ(r.terminalOutput.find("\x1b]"), std::string::npos);
  EXPECT_EQ(r.terminalOutput.find("\x1b[?1049h"), std::string::npos);
}

// Escape text typed into the directory editor: an Esc key with "[2J"
// after it, and the same as one burst, which is no key at all.
void AddTypedEscapes(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  add({.name = "escape text typed into the directory editor",
       .program = Program::Install,
       .exitCode = 255,
       .holds = Both(DrivesUntouched(), ShowsEscapeTextAsGlyphs),
       .console = Console::Terminal,
       .typed = {Enter + "x", Esc, "[2J", Esc, "]0;title\x07", "\x1b[2J\x1b[?1049h", Enter, "\x03"}});
}

}  // namespace fault_table
