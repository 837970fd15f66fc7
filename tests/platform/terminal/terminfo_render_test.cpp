// The renderer in the sequences of real terminals' terminfo entries, fed
// to the test terminal behaving as each entry says (erasing in colour with
// bce, to its own colours without): after every frame of a run through the
// kinds of screens the programs draw, the terminal shows the model's cells
// in every visible respect, whichever sequences the entry offered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "kit/console.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/base/cp437.h"
#include "platform/terminal/screen_writes.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_render.h"
#include "tests/platform/terminal/vt_screen.h"
#include "tests/support/scenario.h"
#include "tests/support/script_console.h"

namespace {

constexpr int AnsiOfDos[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

struct Entry {
  const char* term;
  TermStatus status;
  bool erases;   // blanks may go out as ECH/EL
  bool repeats;  // runs may go out as REP
};

// As the entries of ncurses-base stand: tmux and screen erase in colour
// too, but their entries do not say so.
const Entry Entries[] = {
    {"xterm-256color", TermStatus::Found, true, true},
    {"screen-256color", TermStatus::Found, false, false},
    {"tmux-256color", TermStatus::Found, false, false},
    {"linux", TermStatus::Found, true, false},
    {"vt100", TermStatus::Found, false, false},
    {"dumb", TermStatus::Unusable, false, false},
    {"no-such-terminal-at-all", TermStatus::NoEntry, false, false},
};

TEST(TerminfoEntries, GiveTheSequencesTheySay) {
  for (const Entry& e : Entries) {
    TerminalCaps caps;
    EXPECT_EQ(LoadTerminalCaps(e.term, caps), e.status) << e.term;
    if (e.status == TermStatus::Unusable) continue;
    EXPECT_EQ(caps.back_colour_erase, e.erases) << e.term;
    EXPECT_EQ(!caps.erase.empty(), e.erases) << e.term;
    EXPECT_EQ(!caps.repeat.empty(), e.repeats) << e.term;
    EXPECT_EQ(Fill(caps.move_to, 11, 37), "\x1b[12;38H") << e.term;
    EXPECT_EQ(caps.move_to.find("$<"), std::string::npos) << e.term << ": padding left in";
  }
  TerminalCaps caps;
  EXPECT_EQ(LoadTerminalCaps("", caps), TermStatus::NotSet);
}

// A capability's % operations against the parameters the renderer passes:
// only numbers, and only as many as it passes. %s and %l would take a
// number for a string's address.
TEST(TerminfoEntries, CapabilitiesAreCheckedForTheParametersTheyTake) {
  struct Case {
    std::string_view cap;
    int count;
    bool takes;
  };
  const Case cases[] = {
      {"\x1b[%i%p1%d;%p2%dH", 2, true},
      {"\x1b[%p1%dC", 1, true},
      {"%p1%c\x1b[%p2%{1}%-%db", 2, true},  // xterm's rep
      {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 1, true},
      {"\x1b[%p1%02d;%p2%3dH", 2, true},
      {"\x1b[%p1%:-3dH%%", 1, true},
      {"%p1%Pa%ga%'x'%c%p1%x%p1%X%p1%o%p1%!%p1%~%p1%A%p1%O", 1, true},
      {"no parameters at all", 2, true},
      {"%p1%s%p2%s", 2, false},
      {"\x1b[%p1%sC", 1, false},
      {"%p1%c\x1b[%p2%s b", 2, false},
      {"\x1b[%p1%lC", 1, false},
      {"\x1b[%p1%:-5sC", 1, false},
      {"\x1b[%p1%10sC", 1, false},
      {"\x1b[%p3%dG", 2, false},
      {"\x1b[%p0%dG", 1, false},
      {"\x1b[%p1%dG%", 1, false},
      {"\x1b[%p", 1, false},
      {"\x1b[%p1%999999999dG", 1, false},
      {"\x1b[%p1%{12G", 1, false},
      {"\x1b[%p1%'xG", 1, false},
      {"\x1b[%p1%Pa%g", 1, false},
      {"\x1b[%p1%zG", 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CapTakesNumbers(c.cap, c.count), c.takes) << c.cap;
}

// A crafted entry in TERMINFO: each capability that takes a string where a
// number goes is left out for the built-in sequence (or none), and the
// rest of the entry still serves.
TEST(TerminfoEntries, CraftedCapabilitiesFallBackToTheBuiltInOnes) {
  scenario::TempDir folder;
  scenario::WriteFile(folder.path + "/crafted.src",
                      "hero-crafted|capabilities that read numbers as strings,\n"
                      "\tbce, cup=%p1%s%p2%s, cuf=\\E[%p1%sC, cub=\\E[%p1%lD, cuu=\\E[%p1%dA,\n"
                      "\tcsr=\\E[%p1%s;%p2%sr, ech=\\E[%p1%sX, el=\\E[K, hpa=\\E[%p2%dG,\n"
                      "\trep=%p1%c\\E[%p2%sb, clear=\\E[H\\E[J,\n");
  std::string command = "tic -o '" + folder.path + "' '" + folder.path + "/crafted.src' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << "tic (ncurses-bin) could not compile the entry";
  const char* before = std::getenv("TERMINFO");
  std::string kept = before ? before : "";
  setenv("TERMINFO", folder.path.c_str(), 1);
  TerminalCaps caps;
  TermStatus status = LoadTerminalCaps("hero-crafted", caps);
  if (before) {
    setenv("TERMINFO", kept.c_str(), 1);
  } else {
    unsetenv("TERMINFO");
  }
  ASSERT_EQ(status, TermStatus::Found);
  TerminalCaps builtin;
  EXPECT_EQ(caps.move_to, builtin.move_to);
  EXPECT_EQ(caps.right, builtin.right);
  EXPECT_EQ(caps.scroll_region, builtin.scroll_region);
  EXPECT_EQ(caps.left, "");
  EXPECT_EQ(caps.erase, "");
  EXPECT_EQ(caps.to_column, "");
  EXPECT_EQ(caps.repeat, "");
  EXPECT_EQ(caps.up, "\x1b[%p1%dA");
  EXPECT_EQ(caps.erase_line, "\x1b[K");
  EXPECT_EQ(Fill(caps.move_to, 11, 37), "\x1b[12;38H");
}

// The screens, one step a frame: a line-mode message over what the shell
// left, the first whole screen, a backdrop and a window, small changes,
// runs, blanks that change only their foreground, a scroll, a new clear.
const std::pair<const char*, std::function<void()>> Steps[] = {
    {"line-mode message", [] { WriteText("Looking for SHAPES.BIN"); }},
    {"first whole screen",
     [] {
       SetForeground(15);
       SetBackground(1);
       ClearScreen();
     }},
    {"backdrop, status line and window",
     [] {
       for (int row = 2; row <= 24; ++row) {
         for (int column = 1; column <= 80; ++column) PutCell(column, row, 176, 0x17);
       }
       for (int column = 1; column <= 80; ++column) PutCell(column, 25, ' ', 0x70);
       WriteAt(3, 25, "Enter : go on   Esc : quit");
       WriteAt(20, 1, "HOPPING HERO  INSTALLATION PROGRAM");
       DrawFramedWindow(20, 8, 60, 14, 3);
       WriteAt(23, 10, "Drive : C");
       PlaceCursor(31, 10);
     }},
    {"one cell, then a foreground under blanks",
     [] {
       PutCell(31, 10, 'D', 0x3F);
       for (int column = 22; column <= 58; ++column) {
         if (Screen.cells[11][column - 1].ch == ' ') PutCell(column, 12, ' ', 0x3E);
       }
     }},
    {"runs of one glyph, blanks of two colours, a row to its end",
     [] {
       for (int column = 5; column <= 44; ++column) PutCell(column, 3, '=', 0x1E);
       for (int column = 45; column <= 60; ++column) PutCell(column, 3, ' ', 0x40);
       for (int column = 61; column <= 80; ++column) PutCell(column, 3, 0, 0x20);
       for (int column = 1; column <= 80; ++column) PutCell(column, 5, ' ', 0x47);
       PutCell(80, 25, 'Z', 0x4F);
       PutCell(2, 6, 'x', 0x9C);
       PutCell(4, 6, 'y', 0x9C);  // a gap of one known cell between
     }},
    {"a scroll at the bottom row",
     [] {
       SetBackground(0);
       SetForeground(7);
       PlaceCursor(1, 25);
       NewLine();
       WriteText("Done : 100 %");
       NewLine();
     }},
    {"the closing screen",
     [] {
       SetBackground(0);
       SetForeground(7);
       ClearScreen();
       WriteText("Type HH to play.");
     }},
};

class TerminfoRender : public ::testing::Test {
 protected:
  void SetUp() override {
    StartScriptConsole();
    ForgetWrites();
  }
};

TEST_F(TerminfoRender, EveryFrameShowsTheModelInEachTerminal) {
  struct Size {
    int width, height;
  };
  for (const Entry& e : Entries) {
    if (e.status == TermStatus::Unusable) continue;
    for (Size size : {Size{80, 25}, Size{100, 30}}) {
      SetUp();
      TerminalCaps caps;
      LoadTerminalCaps(e.term, caps);
      TerminalRenderer renderer(ColourMode::Standard16, caps);
      renderer.SetSize(size.width, size.height);
      vt::Terminal terminal(size.width, size.height, e.erases);
      terminal.Fill(U'#');
      bool whole_screen = false;
      for (const auto& [what, step] : Steps) {
        std::string where =
            std::string(e.term) + " " + std::to_string(size.width) + "x" + std::to_string(size.height) + ", " + what;
        step();
        whole_screen = whole_screen || std::string(what) == "first whole screen";
        std::string out;
        terminal.ResetCounts();
        renderer.Render(Screen, Writes, out);
        terminal.Feed(out);
        ASSERT_TRUE(terminal.faults().empty()) << where << ": " << terminal.faults().front();
        int wrong = 0;
        for (int row = 1; row <= size.height; ++row) {
          for (int column = 1; column <= size.width; ++column) {
            const vt::Cell& got = terminal.At(column, row);
            std::string at = where + ", at " + std::to_string(column) + "," + std::to_string(row);
            if (row > 25 || column > 80) {
              // Beside and below the screen: the shell's until the first whole screen, then blank.
              EXPECT_EQ(got.glyph, whole_screen ? U' ' : U'#') << at;
              if (whole_screen) {
                EXPECT_EQ(got.bg, vt::Default) << at;
              }
              continue;
            }
            TextCell cell = Screen.cells[row - 1][column - 1];
            char32_t glyph = Cp437Glyphs[cell.ch];
            if (!renderer.EverWritten(column, row)) glyph = U'#';  // left as the shell had it
            bool blank = glyph == U' ';
            bool same = got.glyph == glyph && (glyph == U'#' || got.bg == AnsiOfDos[(cell.attribute >> 4) & 7]);
            if (!blank && glyph != U'#') {
              same = same && got.fg == AnsiOfDos[cell.attribute & 15] && got.blink == ((cell.attribute & 0x80) != 0) &&
                     !got.bold;
            }
            if (!same && ++wrong <= 5) {
              ADD_FAILURE() << at << ": shows U+" << std::hex << static_cast<uint32_t>(got.glyph) << std::dec << " fg "
                            << got.fg << " bg " << got.bg;
            }
          }
        }
        ASSERT_EQ(wrong, 0) << where;
        EXPECT_EQ(terminal.column(), Screen.cursorColumn) << where;
        EXPECT_EQ(terminal.row(), Screen.cursorRow) << where;
        EXPECT_TRUE(terminal.cursorVisible()) << where;
        // Where the terminal erases in colour, a cleared screen costs no blanks.
        if (e.erases && std::string(what) == "first whole screen") {
          EXPECT_EQ(terminal.glyphsWritten(), 0) << where;
        }
      }
    }
  }
}

}  // namespace
