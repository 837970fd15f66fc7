/*
 * Checks the renderer by its effect: its bytes are fed to a model terminal, whose cells are then
 * compared with the console's own Screen. The fixture resets the console and its noted writes,
 * tests draw with the kit's console calls, and Present carries one frame from Screen and Writes
 * through the renderer into the terminal. The renderer and the terminal both carry state from
 * frame to frame, so a test keeps the same pair for as long as its frames build on each other. Two
 * plain tests need no console: one compares colour sequences byte for byte, the other lays out the
 * size notice on terminals of several sizes.
 */
#include "platform/terminal/terminal_render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/console.h"
#include "kit/screen.h"
#include "platform/base/cp437.h"
#include "platform/terminal/screen_writes.h"
#include "tests/platform/terminal/vt_screen.h"
#include "tests/support/script_console.h"

namespace {

// What a terminal should show for each DOS colour: ANSI numbers run
// red-green-blue where DOS runs blue-green-red.
constexpr int AnsiOfDos[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
// Indexed by the DOS number itself, with no reordering. Entry 6 is brown, 0xAA5500, not the dark
// yellow 0xAAAA00 that the pattern of its neighbours would give.
constexpr int VgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                            0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The bit above the 24 colour bits keeps an RGB value apart from a palette number: DOS blue, 1, is
// 4 in Standard16 and 0x10000AA in Vga24Bit, and RGB black is 0x1000000 rather than 0.
int Expected(int dos_colour, ColourMode mode) {
  return mode == ColourMode::Vga24Bit ? 0x1000000 | VgaRgb[dos_colour] : AnsiOfDos[dos_colour];
}

// From -1 the sequence must open with a reset and name both colours; from a known attribute it
// names only the parts that differ. For 0x07 to 0x9C the blink bit gives 5, foreground 12 is ANSI
// 9 and so 91, and background 1 is ANSI 4 and so 44.
TEST(AttributeChange, SendsOnlyWhatChanges) {
  struct Case {
    // An int, since -1 (colours not known) lies outside the range of an attribute byte.
    int from;
    uint8_t to;
    ColourMode mode;
    // The exact bytes expected; empty when nothing may be sent.
    const char* sgr;
  };
  const Case cases[] = {
      {-1, 0x07, ColourMode::Standard16, "\x1b[0;37;40m"},
      {-1, 0x01, ColourMode::Standard16, "\x1b[0;34;40m"},  // blue
      {-1, 0x04, ColourMode::Standard16, "\x1b[0;31;40m"},  // red
      {-1, 0x10, ColourMode::Standard16, "\x1b[0;30;44m"},
      {-1, 0x40, ColourMode::Standard16, "\x1b[0;30;41m"},
      {-1, 0x0E, ColourMode::Standard16, "\x1b[0;93;40m"},  // yellow: bright, not bold
      {-1, 0x1F, ColourMode::Standard16, "\x1b[0;97;44m"},
      {-1, 0x8E, ColourMode::Standard16, "\x1b[0;5;93;40m"},
      {0x07, 0x07, ColourMode::Standard16, ""},
      {0x07, 0x0F, ColourMode::Standard16, "\x1b[97m"},
      {0x17, 0x37, ColourMode::Standard16, "\x1b[46m"},
      {0x87, 0x07, ColourMode::Standard16, "\x1b[25m"},
      {0x07, 0x9C, ColourMode::Standard16, "\x1b[5;91;44m"},
      {-1, 0x1E, ColourMode::Vga24Bit, "\x1b[0;38;2;255;255;85;48;2;0;0;170m"},
      {0x1E, 0x16, ColourMode::Vga24Bit, "\x1b[38;2;170;85;0m"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendAttributeChange(out, c.from, c.to, c.mode);
    // The braces make the byte print as a number; a uint8_t would go out as a character.
    EXPECT_EQ(out, c.sgr) << "from " << c.from << " to " << int{c.to};
  }
}

// The console's own operations on the model, presented through the
// renderer into a small terminal that first shows what a shell left there.
class RenderTest : public ::testing::Test {
 protected:
  // Tests also call this between rounds of a loop. ForgetWrites comes last, so a round starts with
  // no cell counted as written, however the cells were filled.
  void SetUp() override {
    StartScriptConsole();
    for (auto& row : Screen.cells) {
      for (TextCell& cell : row) cell = {' ', 0x07};
    }
    ForgetWrites();
  }

  // Returns the bytes of this frame alone, so a test can compare them exactly. Every frame has to
  // be fed to the same terminal, or it falls behind what the renderer takes it to show.
  std::string Present(TerminalRenderer& renderer, vt::Terminal& terminal) {
    std::string out;
    renderer.Render(Screen, Writes, out);
    terminal.Feed(out);
    return out;
  }

  // Column and row count from 1, as on the terminal, while Screen.cells counts from 0.
  static void ExpectShown(vt::Terminal& terminal, int column, int row, ColourMode mode = ColourMode::Standard16) {
    const TextCell cell = Screen.cells[row - 1][column - 1];
    const vt::Cell& shown = terminal.At(column, row);
    char32_t glyph = cell.ch == 0 ? U' ' : Cp437Glyphs[cell.ch];
    EXPECT_EQ(shown.glyph, glyph) << "at " << column << "," << row;
    // Only three bits make the background, as the top bit means blink: 0x9C has background 1, not
    // 9.
    EXPECT_EQ(shown.bg, Expected((cell.attribute >> 4) & 7, mode)) << "at " << column << "," << row;
    if (glyph == U' ') return;  // a blank shows its background only
    EXPECT_EQ(shown.fg, Expected(cell.attribute & 15, mode)) << "at " << column << "," << row;
    EXPECT_EQ(shown.blink, (cell.attribute & 0x80) != 0) << "at " << column << "," << row;
    // Bright colours must come as colours of their own, not as bold.
    EXPECT_FALSE(shown.bold) << "at " << column << "," << row;
  }
};

TEST_F(RenderTest, EveryAttributeInBothColourModes) {
  for (ColourMode mode : {ColourMode::Standard16, ColourMode::Vga24Bit}) {
    SetUp();
    for (int attribute = 0; attribute < 256; ++attribute) {
      // Lays the 256 values out 80 to a row: attribute 255 lands at column 16 of row 4.
      PutCell(attribute % 80 + 1, attribute / 80 + 1, 'A', static_cast<uint8_t>(attribute));
    }
    TerminalRenderer renderer(mode);
    vt::Terminal terminal(80, 25);
    Present(renderer, terminal);
    EXPECT_TRUE(terminal.faults().empty()) << terminal.faults().front();
    for (int attribute = 0; attribute < 256; ++attribute)
      ExpectShown(terminal, attribute % 80 + 1, attribute / 80 + 1, mode);
  }
}

TEST_F(RenderTest, CellsNeverWrittenKeepWhatTheTerminalShowed) {
  TerminalRenderer renderer;
  vt::Terminal terminal(80, 25);
  terminal.Fill(U'#');
  PlaceCursor(10, 5);
  SetForeground(14);
  SetBackground(1);
  WriteText("HELLO");
  PutCell(80, 25, 'Z', 0x4F);
  PutCell(1, 1, ' ', 0x07);  // written, though it looks like a cell never written
  Present(renderer, terminal);

  EXPECT_TRUE(terminal.faults().empty()) << terminal.faults().front();
  // Five letters of HELLO, the Z in the corner and the blank at 1,1.
  EXPECT_EQ(terminal.glyphsWritten(), 7);
  for (int column = 10; column <= 14; ++column) ExpectShown(terminal, column, 5);
  ExpectShown(terminal, 80, 25);
  ExpectShown(terminal, 1, 1);
  EXPECT_EQ(terminal.At(2, 1).glyph, U'#');
  EXPECT_EQ(terminal.At(9, 5).glyph, U'#');
  EXPECT_EQ(terminal.At(15, 5).glyph, U'#');
  // Had writing the last cell scrolled the terminal by a row, the Z would be here.
  EXPECT_EQ(terminal.At(80, 24).glyph, U'#');
  EXPECT_EQ(terminal.column(), 15);
  EXPECT_EQ(terminal.row(), 5);
  EXPECT_TRUE(terminal.cursorVisible());

  std::string out;
  renderer.Leave(Screen, out);
  terminal.Feed(out);
  EXPECT_EQ(terminal.column(), 15);
  EXPECT_EQ(terminal.row(), 5);
  EXPECT_TRUE(terminal.cursorVisible());
  terminal.Feed("x");  // what the shell writes next comes in its own colours
  EXPECT_EQ(terminal.At(15, 5).fg, vt::Default);
  EXPECT_EQ(terminal.At(15, 5).bg, vt::Default);
}

TEST_F(RenderTest, AChangeSendsOnlyThatCell) {
  TerminalRenderer renderer;
  vt::Terminal terminal(80, 25);
  ClearScreen();
  PlaceCursor(30, 12);
  WriteText("Drive : C");
  Present(renderer, terminal);

  // The text starts at column 30, so its ninth character, the C, is at column 38.
  PutCell(38, 12, 'D', 0x07);
  terminal.ResetCounts();
  std::string out = Present(renderer, terminal);
  EXPECT_EQ(terminal.glyphsWritten(), 1);
  ExpectShown(terminal, 38, 12);
  // The return goes to column 1 and 37 steps right reach column 38. Drawing the D leaves the
  // cursor at 39, where the model has it, so no move back follows.
  EXPECT_EQ(out, "\r\x1b[37CD");  // the cursor stays shown for one cell

  // Stored again with what it already shows: nothing to send.
  PutCell(38, 12, 'D', 0x07);
  EXPECT_EQ(Present(renderer, terminal), "");
}

TEST_F(RenderTest, ControlCodesAreDrawnAsTheirGlyphs) {
  TerminalRenderer renderer;
  vt::Terminal terminal(80, 25);
  for (int code = 0; code < 32; ++code) PutCell(code + 1, 1, static_cast<uint8_t>(code), 0x07);
  PutCell(33, 1, 127, 0x07);
  PutCell(34, 1, 255, 0x07);
  Present(renderer, terminal);
  EXPECT_TRUE(terminal.faults().empty()) << terminal.faults().front();  // no control byte reached it
  for (int column = 1; column <= 34; ++column) ExpectShown(terminal, column, 1);
  EXPECT_EQ(terminal.At(28, 1).glyph, U'\u2190');  // Esc
  EXPECT_EQ(terminal.At(14, 1).glyph, U'\u266A');  // CR
  EXPECT_EQ(terminal.At(1, 1).glyph, U' ');        // code 0
}

TEST_F(RenderTest, TheTerminalScrollsWithTheModel) {
  for (int height : {25, 30}) {
    SetUp();
    TerminalRenderer renderer;
    vt::Terminal terminal(80, height);
    for (int row = 1; row <= height; ++row) {
      for (int column = 1; column <= 80; ++column)
        terminal.At(column, row).glyph = static_cast<char32_t>('a' + row - 1);
    }
    // A line-mode message at the bottom row: three line ends scroll the model.
    PlaceCursor(1, 25);
    NewLine();
    WriteText("Error");
    NewLine();
    NewLine();
    Present(renderer, terminal);

    EXPECT_TRUE(terminal.faults().empty()) << terminal.faults().front();
    for (int row = 1; row <= 22; ++row) {
      // Three line ends move everything up three rows: row 1 shows the d of row 4, and row 22 the
      // y of row 25.
      EXPECT_EQ(terminal.At(1, row).glyph, static_cast<char32_t>('a' + row + 2)) << "row " << row << " of " << height;
    }
    for (int row = 23; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) ExpectShown(terminal, column, row);
    }
    // Only the 30-row terminal has such rows; they must stay put while the 25 above them scroll.
    for (int row = 26; row <= height; ++row) {
      EXPECT_EQ(terminal.At(1, row).glyph, static_cast<char32_t>('a' + row - 1)) << "below the screen";
    }
    EXPECT_EQ(terminal.column(), 1);
    EXPECT_EQ(terminal.row(), 25);
  }
}

TEST_F(RenderTest, AfterAClearEverythingEverWrittenIsPaintedAgain) {
  TerminalRenderer renderer;
  vt::Terminal terminal(80, 25);
  terminal.Fill(U'#');
  PlaceCursor(1, 3);
  WriteText("first");
  Present(renderer, terminal);
  // While the terminal is too small, writes and scrolls are only noted.
  PlaceCursor(1, 25);
  // The line end at row 25 scrolls the model once, taking "first" from row 3 to row 2 and "second"
  // to row 24.
  WriteText("second\r\n");
  // Takes the writes in without output, so the frame after the clear has to make up for them.
  renderer.Absorb(Writes);

  terminal.Fill(U'%');
  std::string out;
  renderer.Clear(out);
  terminal.Feed(out);
  Present(renderer, terminal);
  EXPECT_TRUE(terminal.faults().empty()) << terminal.faults().front();
  for (int column = 1; column <= 5; ++column) ExpectShown(terminal, column, 2);
  for (int column = 1; column <= 6; ++column) ExpectShown(terminal, column, 24);
  for (int column = 1; column <= 80; ++column) ExpectShown(terminal, column, 25);
  EXPECT_EQ(terminal.At(7, 24).fg, vt::Default);  // scrolled up from a row never written
  EXPECT_EQ(terminal.At(6, 2).glyph, U' ');       // never written: blank after the clear
  EXPECT_EQ(terminal.At(1, 3).glyph, U' ');
}

TEST(SizeNotice, FitsTheTerminalWithoutWrapping) {
  struct Case {
    int width, height;
  };
  for (Case c : {Case{79, 25}, Case{40, 24}, Case{20, 10}, Case{12, 2}, Case{1, 1}}) {
    vt::Terminal terminal(c.width, c.height);
    terminal.Fill(U'#');
    terminal.Feed(SizeNotice(c.width, c.height));
    EXPECT_TRUE(terminal.faults().empty()) << c.width << "x" << c.height << ": " << terminal.faults().front();
    std::string text;
    for (int row = 1; row <= c.height; ++row) {
      std::string line;
      for (int column = 1; column <= c.width; ++column) line += static_cast<char>(terminal.At(column, row).glyph);
      // On a blank row nothing is found, and npos + 1 wraps to 0, so the whole line is erased.
      line.erase(line.find_last_not_of(' ') + 1);
      // Rows are joined by a space, so a phrase broken between words over two rows is still found.
      if (!line.empty()) text += (text.empty() ? "" : " ") + line;
    }
    // Narrower terminals need not hold the whole phrase; there only the faults and the leftover
    // marks count.
    if (c.width >= 20) {
      EXPECT_NE(text.find("at least 80 columns and 25 rows"), std::string::npos) << c.width << "x" << c.height;
    }
    EXPECT_EQ(text.find('#'), std::string::npos) << c.width << "x" << c.height;
  }
}

}  // namespace
