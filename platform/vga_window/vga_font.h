// The IBM VGA 9x16 character generator: 16 rows of 8 pixels per code page
// 437 code, bit 7 the leftmost. Generated at build time from the font.
#pragma once
#include <cstdint>

extern const uint8_t VgaFont[256][16];
