/*
 * Draws framed windows into the text screen model and reads characters and attributes back through
 * the fixture's 1-based helpers. The expected cells fix the geometry: the left, top and bottom
 * arguments bound the filled area, while the right argument names the shadow's column, one past
 * the fill. The frame sits one column inside the fill, which leaves a blank margin on both sides.
 */
#include "kit/window.h"

#include "tests/kit/screen_fixture.h"

namespace {

using WindowTest = ConsoleTest;

TEST_F(WindowTest, SetupDialogWindowOnAClearedScreen) {
  DrawFramedWindow(10, 12, 70, 22, 1);
  EXPECT_EQ(Ch(70, 12), ' ');
  EXPECT_EQ(Attr(70, 12), 0x07);  // left as it was
  // The shadow starts one row below the top and one column right of the left edge, hence rows 13
  // to 22 here and columns 11 to 70 below.
  for (int row = 13; row <= 22; ++row) {
    EXPECT_EQ(Ch(70, row), 176) << row;
    EXPECT_EQ(Attr(70, row), 0x01) << row;
  }
  for (int column = 11; column <= 70; ++column) {
    EXPECT_EQ(Ch(column, 23), 176) << column;
    EXPECT_EQ(Attr(column, 23), 0x01) << column;
  }
  EXPECT_EQ(Ch(10, 23), ' ');
  EXPECT_EQ(Ch(71, 13), ' ');
  EXPECT_EQ(Screen.foreground, 15);
  EXPECT_EQ(Screen.background, 1);
  EXPECT_EQ(Screen.cursorColumn, 69);  // just right of the bottom-right corner
  EXPECT_EQ(Screen.cursorRow, 22);
}

TEST_F(WindowTest, FrameAndMarginsForAWindowFromColumnTenToSeventy) {
  DrawFramedWindow(10, 10, 70, 16, 4);
  EXPECT_EQ(Row(10, 10, 61), std::string(" \xDA") + std::string(56, '\xC4') + "\xBF " + " ");
  EXPECT_EQ(Row(16, 10, 61), std::string(" \xC0") + std::string(56, '\xC4') + "\xD9 " + "\xB0");
  for (int row = 11; row <= 15; ++row) {
    EXPECT_EQ(Row(row, 10, 61), std::string(" \xB3") + std::string(56, ' ') + "\xB3 " + "\xB0") << row;
    // The fill's blanks keep whatever foreground was set; only the background shows.
    EXPECT_EQ(Attr(10, row) >> 4, 4);
    EXPECT_EQ(Attr(40, row) >> 4, 4);
    EXPECT_EQ(Attr(69, row) >> 4, 4);
    EXPECT_EQ(Attr(11, row), 0x4F);
    EXPECT_EQ(Attr(68, row), 0x4F);
  }
}

TEST_F(WindowTest, ASecondWindowCoversTheFirstEntirely) {
  DrawFramedWindow(10, 10, 70, 16, 2);
  PlaceCursor(12, 11);
  WriteText("first");
  DrawFramedWindow(10, 10, 70, 16, 1);
  ClearScreen();
  DrawFramedWindow(10, 10, 70, 16, 1);
  // The snapshot holds a window drawn on a cleared screen; the comparison includes attributes, so
  // a colour left from the first window fails too.
  TextScreen reference = Screen;
  ClearScreen();
  DrawFramedWindow(10, 10, 70, 16, 2);
  PlaceCursor(12, 11);
  WriteText("first");
  DrawFramedWindow(10, 10, 70, 16, 1);
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(Ch(column, row), reference.cells[row - 1][column - 1].ch) << column << "," << row;
      ASSERT_EQ(Attr(column, row), reference.cells[row - 1][column - 1].attribute) << column << "," << row;
    }
}

// The frame encloses a single cell, column 76 of row 23.
TEST_F(WindowTest, SmallestWindowWithItsShadowOnTheLastRow) {
  DrawFramedWindow(74, 22, 79, 24, 3);
  EXPECT_EQ(Row(22, 74, 6), std::string(" \xDA\xC4\xBF ") + " ");
  EXPECT_EQ(Row(23, 74, 6), std::string(" \xB3 \xB3 ") + "\xB0");
  EXPECT_EQ(Row(24, 74, 6), std::string(" \xC0\xC4\xD9 ") + "\xB0");
  EXPECT_EQ(Row(25, 74, 7), std::string(" ") + std::string(5, '\xB0') + " ");
  EXPECT_EQ(Attr(75, 23), 0x3F);
  EXPECT_EQ(Ch(1, 1), ' ');  // nothing scrolled
}

}  // namespace
