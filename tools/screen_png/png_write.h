// PNG files of RGB pictures: 8-bit truecolour, no interlace, deflated by
// zlib; the same picture always gives the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The PNG of width x height pixels, 3 bytes each, rows top down.
std::vector<uint8_t> EncodePng(const uint8_t* rgb, int width, int height);
// Reads back a PNG written by EncodePng (or any 8-bit RGB PNG without
// interlace); false with a reason when it is not one.
bool DecodePng(const std::vector<uint8_t>& png, std::vector<uint8_t>& rgb, int& width, int& height,
               std::string& reason);
