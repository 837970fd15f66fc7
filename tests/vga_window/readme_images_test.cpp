// The README's pictures in docs/images are what the programs show now:
// drawn afresh from scripted runs and compared pixel for pixel.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scenario.h"
#include "tools/screen_png/png_write.h"

namespace {

// Compares decoded pixels rather than file bytes, so two PNGs that pack the same picture
// differently still match. A path that cannot be opened reads as zero bytes, which leaves
// DecodePng to judge it.
bool Pixels(const std::string& path, std::vector<uint8_t>& rgb, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int width = 0, height = 0;
  return DecodePng(png, rgb, width, height, reason);
}

TEST(ReadmeImages, AreTheProgramsScreensNow) {
  scenario::TempDir dir;
  std::string command = std::string(README_IMAGES_SCRIPT) + " " + DEMO_DIR + " " + SCREEN_PNG_BINARY + " " + dir.path;
  // A failed script stops the test here, before the loop looks for pictures that may not have been
  // drawn.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* name : {"install-title.png", "install-copying.png", "herocfg-main.png", "herocfg-port-picker.png"}) {
    std::vector<uint8_t> fresh, committed;
    std::string reason;
    ASSERT_TRUE(Pixels(dir.path + "/" + name, fresh, reason)) << name << ": " << reason;
    ASSERT_TRUE(Pixels(std::string(README_IMAGES_DIR) + "/" + name, committed, reason)) << name << ": " << reason;
    // EXPECT lets the loop go on, so one run names each stale picture; comparing inside
    // EXPECT_TRUE keeps gtest from printing pixel bytes.
    EXPECT_TRUE(fresh == committed) << "docs/images/" << name
                                    << " is out of date: cmake --build build --target readme_images";
  }
}

}  // namespace
