// The kit's icon as the build draws it: every size the theme has a folder
// for, square, the hero's face in yellow on blue, the same face at every
// size and in the SVG.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vga_window/vga_screen.h"
#include "tests/support/scenario.h"
#include "tools/screen_png/png_write.h"

namespace {

bool Is(const uint8_t* p, int colour) {
  return p[0] == VgaPalette[colour].r && p[1] == VgaPalette[colour].g && p[2] == VgaPalette[colour].b;
}

TEST(Icons, EverySizeIsTheFaceInTheGamesColours) {
  // The 256-pixel one's share of yellow, which the others repeat.
  double yellow_share_of_largest = -1;
  for (int size : {256, 128, 64, 48, 32, 24, 22, 16}) {
    std::string n = std::to_string(size);
    std::string bytes = scenario::ReadFile(std::string(ICONS_DIR) + "/" + n + "x" + n + "/apps/hopping-hero.png");
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    std::string reason;
    ASSERT_TRUE(DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()), rgb, width, height, reason))
        << size << ": " << reason;
    EXPECT_EQ(width, size);
    EXPECT_EQ(height, size);
    int yellow = 0, other = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
      if (Is(&rgb[i], 14)) {
        ++yellow;
      } else if (!Is(&rgb[i], 1)) {
        ++other;
      }
    }
    EXPECT_EQ(other, 0) << size;
    EXPECT_TRUE(Is(&rgb[0], 1)) << size << ": a blue margin";
    // Left of the left eye, in the glyph's 14 squares.
    size_t cheek_x = static_cast<size_t>((3 * size + size / 2) / 14),
           cheek_y = static_cast<size_t>((5 * size + size / 2) / 14);
    EXPECT_TRUE(Is(&rgb[(cheek_y * size + cheek_x) * 3], 14)) << size << ": the face";
    double share = static_cast<double>(yellow) / (size * size);
    if (yellow_share_of_largest < 0) yellow_share_of_largest = share;
    EXPECT_NEAR(share, yellow_share_of_largest, 0.08) << size;
  }
  std::string svg = scenario::ReadFile(std::string(ICONS_DIR) + "/scalable/apps/hopping-hero.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("viewBox=\"0 0 14 14\""), std::string::npos) << svg;
  int squares = 0;
  for (size_t at = 0; (at = svg.find("h1v1h-1z", at)) != std::string::npos; ++at) ++squares;
  EXPECT_NEAR(squares / 196.0, yellow_share_of_largest, 0.02);
}

}  // namespace
