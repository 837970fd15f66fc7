/*
 * Drives the console's output calls and checks the characters, colours and cursor they leave on an
 * 80 by 25 screen, with columns and rows counted from 1. The calls share one Screen, so each step
 * starts from the cursor and colours the step before it left. Tables of cases therefore clear the
 * screen before each entry. An attribute byte holds the background in its high half and the
 * foreground in its low half, with the top bit for blink.
 */
#include <string>

#include "tests/kit/screen_fixture.h"

namespace {

TEST_F(ConsoleTest, StartColoursComeFromTheCellUnderTheCursorWithoutBlink) {
  // Both variables must be set before StartConsole. 0xCE splits into blink 0x80, background 4 and
  // foreground 14; the current background drops the blink, while the cell itself keeps it.
  setenv("HERO_SCREEN_ATTR", "CE", 1);  // blink, red background, yellow
  setenv("HERO_CURSOR", "80,25", 1);
  StartConsole();
  EXPECT_EQ(Screen.foreground, 14);
  EXPECT_EQ(Screen.background, 4);
  EXPECT_EQ(Screen.cursorColumn, 80);
  EXPECT_EQ(Screen.cursorRow, 25);
  EXPECT_EQ(Attr(1, 1), 0xCE);
}

TEST_F(ConsoleTest, WriteCharMovesWrapsAndScrolls) {
  struct Case {
    const char* name;
    int column, row;
    std::string text;
    int end_column, end_row;
    bool scrolled;
  };
  // Wrapping happens as soon as column 80 is filled: from column 79, "abc" puts c in column 1 of
  // row 4 and leaves the cursor at column 2.
  const Case cases[] = {
      {"plain", 5, 3, "ab", 7, 3, false},
      {"wrap after column 80", 79, 3, "abc", 2, 4, false},
      {"last cell scrolls", 80, 25, "x", 1, 25, true},
      {"backspace", 5, 3, "\b", 4, 3, false},
      {"backspace at column 1", 1, 3, "\b", 1, 3, false},
      {"carriage return", 40, 3, "\r", 1, 3, false},
      {"line feed keeps the column", 40, 3, "\n", 40, 4, false},
      {"line feed on row 25 scrolls", 40, 25, "\n", 40, 25, true},
      {"bell moves nothing", 40, 3, "\a", 40, 3, false},
  };
  for (const Case& c : cases) {
    ClearScreen();
    // No case writes above row 3, so the mark leaves row 2 only by a scroll, which takes it to row
    // 1.
    PutCell(1, 2, 'M', 0x07);  // shows whether the screen scrolled
    PlaceCursor(c.column, c.row);
    WriteText(c.text);
    EXPECT_EQ(Screen.cursorColumn, c.end_column) << c.name;
    EXPECT_EQ(Screen.cursorRow, c.end_row) << c.name;
    EXPECT_EQ(Ch(1, c.scrolled ? 1 : 2), 'M') << c.name;
  }
}

TEST_F(ConsoleTest, ControlCodesOtherThanTheFourAreShown) {
  PlaceCursor(1, 1);
  for (int ch : {0, 1, 9, 27, 127, 255}) WriteChar(static_cast<uint8_t>(ch));
  // The length is given because the text starts with a zero byte, which would otherwise end it at
  // once.
  EXPECT_EQ(Row(1, 1, 6), std::string("\0\x01\x09\x1b\x7f\xff", 6));
  EXPECT_EQ(Screen.cursorColumn, 7);
}

TEST_F(ConsoleTest, BackspaceErasesNothingAndScrollFillsInCurrentColours) {
  PlaceCursor(1, 1);
  WriteText("ab\b");
  EXPECT_EQ(Row(1, 1, 2), "ab");
  SetForeground(14);
  SetBackground(1);
  PlaceCursor(1, 25);
  WriteChar('\n');
  // The row scrolled in takes 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(Attr(80, 25), 0x1E);
  EXPECT_EQ(Ch(80, 25), ' ');
  EXPECT_EQ(Ch(1, 25), ' ');
}

TEST_F(ConsoleTest, WritePaddedAndWriteNumber) {
  struct Case {
    int width;
    std::string expected;
  };
  for (const Case& c : {Case{0, "*"}, Case{1, "*"}, Case{2, " *"}, Case{5, "    *"}}) {
    ClearScreen();
    WritePadded('*', c.width);
    // One cell more than the text is read, to catch anything written after it.
    EXPECT_EQ(Row(1, 1, static_cast<int>(c.expected.size()) + 1), c.expected + " ") << c.width;
  }
  struct Number {
    int32_t value;
    std::string text;
  };
  // INT32_MIN has no positive counterpart in 32 bits, so plain negation would overflow.
  for (const Number& n : {Number{0, "0"}, Number{7, "7"}, Number{-42, "-42"}, Number{100, "100"},
                          Number{2147483647, "2147483647"}, Number{INT32_MIN, "-2147483648"}}) {
    ClearScreen();
    WriteNumber(n.value);
    EXPECT_EQ(Row(1, 1, static_cast<int>(n.text.size()) + 1), n.text + " ") << n.value;
    EXPECT_EQ(Screen.cursorColumn, static_cast<int>(n.text.size()) + 1);
  }
}

TEST_F(ConsoleTest, PutCellStoresWithoutMovingAndIgnoresCellsOffTheScreen) {
  PlaceCursor(10, 10);
  PutCell(80, 25, 'Z', 0x1E);
  PutCell(0, 1, 'X', 0x1E);
  PutCell(81, 1, 'X', 0x1E);
  PutCell(1, 26, 'X', 0x1E);
  PutCell(1, 0, 'X', 0x1E);
  EXPECT_EQ(Ch(80, 25), 'Z');
  EXPECT_EQ(Attr(80, 25), 0x1E);
  EXPECT_EQ(Screen.cursorColumn, 10);
  EXPECT_EQ(Screen.cursorRow, 10);
  // The whole screen is searched because a bad column can land elsewhere: stored row by row,
  // column 81 of row 1 is column 1 of row 2.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (!(row == 25 && column == 80)) {
        ASSERT_EQ(Ch(column, row), ' ') << column << "," << row;
      }
    }
  }
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentColoursAndHomesTheCursor) {
  SetForeground(15);
  SetBackground(4);
  PlaceCursor(30, 20);
  ClearScreen();
  EXPECT_EQ(Attr(1, 1), 0x4F);
  EXPECT_EQ(Attr(80, 25), 0x4F);
  EXPECT_EQ(Screen.cursorColumn, 1);
  EXPECT_EQ(Screen.cursorRow, 1);
}

TEST_F(ConsoleTest, UpperCaseFoldsOnlyAsciiLetters) {
  for (int ch = 0; ch < 256; ++ch) {
    int expected = (ch >= 'a' && ch <= 'z') ? ch - 32 : ch;
    ASSERT_EQ(UpperCase(static_cast<uint8_t>(ch)), expected) << ch;
  }
}

}  // namespace
