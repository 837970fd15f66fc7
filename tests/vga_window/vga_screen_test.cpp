// The glyph table and the palette against what the VGA is known to show,
// and the drawing's rules for the ninth column, blink and the cursor.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vga_window/vga_font.h"
#include "platform/vga_window/vga_screen.h"

namespace {

struct GlyphCase {
  uint8_t code;
  uint8_t rows[16];
};

// The shades are the VGA ROM's dither patterns; the corner and the lines
// meet in the middle of a cell (column 4 of 0-7, rows 7 and 8).
constexpr GlyphCase KnownGlyphs[] = {
    {0xB0, {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44}},
    {0xB1, {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}},
    {0xB2, {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77}},
    {0xDA, {0, 0, 0, 0, 0, 0, 0, 0x1F, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}},
    {0xC4, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0x20, {0}},
};

TEST(VgaFont, KnownGlyphsHaveTheirPixels) {
  for (const GlyphCase& c : KnownGlyphs) {
    for (int row = 0; row < 16; ++row) {
      EXPECT_EQ(VgaFont[c.code][row], c.rows[row])
          << "glyph " << std::hex << int(c.code) << "h row " << std::dec << row;
    }
  }
}

// The 9-pixel row of one cell of a one-cell screen, as the drawing makes it.
struct Picture {
  TextCell cells[ScreenRows][ScreenColumns];
  std::vector<uint8_t> rgb = std::vector<uint8_t>(VgaWidth * VgaHeight * VgaPixelBytes);

  explicit Picture(uint8_t ch, uint8_t attribute) {
    for (auto& row : cells)
      for (TextCell& cell : row) cell = {' ', 0x07};
    cells[0][0] = {ch, attribute};
  }
  void Draw(VgaBlink blink, int cursor_column = 80, int cursor_row = 25) {
    RenderVgaScreen(cells, cursor_column, cursor_row, blink, rgb.data());
  }
  VgaColour At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * VgaWidth + x) * VgaPixelBytes];
    return {p[0], p[1], p[2]};
  }
  bool Lit(int x, int y) const {  // in the foreground colour (white here)
    VgaColour c = At(x, y);
    return c.r == 0xFF && c.g == 0xFF && c.b == 0xFF;
  }
};

TEST(VgaScreen, NinthColumnRepeatsTheEighthOnlyForLineDrawing) {
  struct Case {
    uint8_t code;
    int line;  // a line whose eighth pixel is lit
    bool ninth;
  };
  const Case cases[] = {{0xC4, 7, true}, {0xDA, 7, true},  {0xDB, 0, true},  {0xDF, 0, true},
                        {0xC0, 7, true}, {0xB0, 0, false}, {0xB1, 0, false}, {0xB2, 1, false}};
  for (const Case& c : cases) {
    Picture picture(c.code, 0x0F);
    picture.Draw({false, true});
    ASSERT_TRUE(picture.Lit(7, c.line)) << std::hex << int(c.code) << "h: the eighth pixel should be lit";
    EXPECT_EQ(picture.Lit(8, c.line), c.ninth) << std::hex << int(c.code) << "h line " << std::dec << c.line;
  }
}

TEST(VgaScreen, PaletteIsTheVgasSixteenColours) {
  const VgaColour expected[16] = {
      {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
      {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
      {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
  };
  for (int colour = 0; colour < 16; ++colour) {
    Picture picture(0xDB, static_cast<uint8_t>(colour));  // a full block shows the foreground
    picture.Draw({false, true});
    VgaColour got = picture.At(4, 4);
    EXPECT_EQ((std::vector<int>{got.r, got.g, got.b}),
              (std::vector<int>{expected[colour].r, expected[colour].g, expected[colour].b}))
        << "colour " << colour;
  }
}

TEST(VgaScreen, BlinkHidesTheCharacterAndTheCursorIsAnUnderlineInItsColour) {
  Picture picture(0xDB, 0x8C);  // blinking light red on black
  picture.Draw({false, true});
  EXPECT_EQ(picture.At(4, 4).r, 0xFF);
  picture.Draw({false, false});
  EXPECT_EQ(picture.At(4, 4).r, 0x00) << "blink off shows the background";

  Picture cursor(' ', 0x1E);  // yellow on blue, blank
  cursor.Draw({true, true}, 1, 1);
  for (int line = 0; line < VgaCellHeight; ++line) {
    VgaColour c = cursor.At(8, line);
    bool underline = line == 13 || line == 14;
    EXPECT_EQ(c.r == 0xFF && c.g == 0xFF, underline) << "cursor on, line " << line;
  }
  cursor.Draw({false, true}, 1, 1);
  EXPECT_EQ(cursor.At(4, 13).b, 0xAA) << "cursor off shows the cell";
}

TEST(VgaScreen, BlinkPhasesFollowTheFrameRate) {
  // 70 frames a second: the cursor changes every 8 frames, the text every 16.
  struct Case {
    int64_t ms;
    bool cursor, text;
  };
  const Case cases[] = {{0, true, true},    {113, true, true},   {115, false, true},
                        {229, true, false}, {343, false, false}, {457, true, true}};
  for (const Case& c : cases) {
    VgaBlink blink = VgaBlinkAt(c.ms);
    EXPECT_EQ(blink.cursorOn, c.cursor) << c.ms << " ms";
    EXPECT_EQ(blink.textOn, c.text) << c.ms << " ms";
  }
  EXPECT_EQ(VgaMsToNextBlink(0), 115);
  EXPECT_GE(VgaMsToNextBlink(114), 1);
}

}  // namespace
