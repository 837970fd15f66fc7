// The one trace reader: events as the console writes them, fields it does
// not know passed over, and every broken line refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program/trace_reader.h"
#include "tests/support/table.h"

namespace {

// A screen field: blanks in 1Eh, but "A" in 4Fh at column 80 of row 25.
std::string ScreenJson(const std::string& cursor = "[3,4]", int rows = 25, const std::string& cell = "201E") {
  std::string text = "\"text\":[", cells = "\"cells\":[";
  for (int row = 0; row < rows; ++row) {
    std::string hex;
    // A cell is four hex digits, the character and then its attribute, so a row is 320 digits.
    // Rows and columns count from 0 here; with 24 rows the "414F" cell never appears.
    for (int column = 0; column < 80; ++column) hex += row == 24 && column == 79 ? "414F" : cell;
    // The text stays blank even where the cells hold 'A', so a reader that filled one from the
    // other would be caught.
    text += std::string(row ? "," : "") + "\"" + std::string(80, ' ') + "\"";
    cells += std::string(row ? "," : "") + "\"" + hex + "\"";
  }
  return "{\"cursor\":" + cursor + ",\"colours\":[15,1]," + text + "]," + cells + "]}";
}

TEST(TraceReader, ReadsEveryEventAndItsScreen) {
  TraceEvent e;
  ASSERT_TRUE(ParseTraceEvent("{\"event\":\"key\",\"code\":13}", e));
  EXPECT_EQ(e.event, "key");
  EXPECT_EQ(e.code, 13);
  EXPECT_FALSE(e.screen);
  // The same event object is parsed into again, now with a screen where the key event had none.
  ASSERT_TRUE(ParseTraceEvent("{\"event\":\"pause\",\"ms\":50,\"screen\":" + ScreenJson() + "}", e));
  EXPECT_EQ(e.ms, 50);
  ASSERT_TRUE(e.screen);
  EXPECT_EQ(e.screen->cursorColumn, 3);
  EXPECT_EQ(e.screen->cursorRow, 4);
  EXPECT_EQ(e.screen->foreground, 15);
  EXPECT_EQ(e.screen->background, 1);
  EXPECT_EQ(e.screen->cells[0][0].ch, 0x20);
  EXPECT_EQ(e.screen->cells[0][0].attribute, 0x1E);
  EXPECT_EQ(e.screen->cells[24][79].ch, 'A');
  EXPECT_EQ(e.screen->cells[24][79].attribute, 0x4F);
  EXPECT_EQ(e.screen->text[24], std::string(80, ' '));
}

TEST(TraceReader, TakesEscapesAndPassesOverUnknownFields) {
  // The unknown field holds a bracket and an escaped quote inside a string, so skipping it by
  // counting brackets alone would end in the wrong place.
  TraceEvent e;
  ASSERT_TRUE(ParseTraceEvent(
      R"({"event":"tone","later":{"a":[1,"x\"]",{"b":null}],"c":true},"hz":150,"note":"\\\u00e9\u2190"})", e));
  EXPECT_EQ(e.event, "tone");
  EXPECT_EQ(e.hz, 150);
  std::string text = ScreenJson();
  // The 9 steps over "text":[" to the first blank of the row. Two blanks give way to four
  // characters of JSON that decode to two, so the row keeps its 80 columns.
  text.replace(text.find("\"text\":[\"") + 9, 2, "\\\"\\\\");  // a quote and a backslash in row 1
  ASSERT_TRUE(ParseTraceEvent("{\"event\":\"read\",\"screen\":" + text + "}", e));
  EXPECT_EQ(e.screen->text[0].substr(0, 2), "\"\\");
}

using LineCase = table::Case<std::string, bool>;

TEST(TraceReader, RefusesBrokenLines) {
  const std::string screen = ScreenJson();
  const std::string read = "{\"event\":\"read\",\"screen\":" + screen + "}";
  // The first row shows that the base line is accepted, so the lines derived from it fail for
  // their one defect. "Cut short" lacks just the closing brace; half the line ends inside the
  // cells because they take up about four fifths of it.
  const std::vector<LineCase> cases = {
      {"whole", read, true},
      {"cut short", read.substr(0, read.size() - 1), false},
      {"cut inside the cells", read.substr(0, read.size() / 2), false},
      {"garbage after the object", read + "x", false},
      {"no event name", "{\"code\":13}", false},
      {"event name no string", "{\"event\":13}", false},
      {"24 rows", "{\"event\":\"read\",\"screen\":" + ScreenJson("[3,4]", 24) + "}", false},
      {"a digit that is no hex", "{\"event\":\"read\",\"screen\":" + ScreenJson("[3,4]", 25, "20G1") + "}", false},
      {"a cursor of one number", "{\"event\":\"read\",\"screen\":" + ScreenJson("[3]", 25) + "}", false},
      {"a number too long", "{\"event\":\"key\",\"code\":12345678901}", false},
      {"a raw control character", "{\"event\":\"k\x01\"}", false},
      {"an unknown escape", "{\"event\":\"\\q\"}", false},
      {"a lone surrogate", "{\"event\":\"\\ud800\"}", false},
      {"nested too deep", "{\"event\":\"key\",\"x\":[[[[[[[[[[1]]]]]]]]]]}", false},
      {"empty", "", false},
  };
  table::ExpectEachMatches(cases, [](const LineCase& c) {
    // A new event for each case, so nothing read from an earlier line can carry over.
    TraceEvent e;
    return ParseTraceEvent(c.input, e);
  });
}

}  // namespace
