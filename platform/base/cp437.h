// Code page 437 as the PC's character generator draws it: the glyphs of
// the control codes and of the upper half included.
#pragma once
#include <cstdint>
#include <string>

// The Unicode code point drawn for each code.
extern const char32_t Cp437Glyphs[256];

// Appends the UTF-8 form of the glyph of code ch; code 0 is drawn as a blank.
void AppendGlyphUtf8(std::string& out, uint8_t ch);
// The printable code drawn as c: 20h..7Eh or 80h..FFh; 0 when none is.
// The glyphs of the control codes are never taken back, so no character
// from outside turns into Esc, Enter or a line end.
uint8_t CodeOfGlyph(char32_t c);
