/*
 * Turns code points into UTF-8 and back: the lead byte tells the length and holds the top bits,
 * and each byte after it carries six more.
 */
#include "platform/base/utf8.h"

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC gives E2 82 AC: 2 from the top four bits, then 02 and 2C, six bits each.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

Utf8Char DecodeUtf8(const uint8_t* b, size_t n) {
  uint8_t lead = b[0];
  if (lead < 0x80) return {Utf8Status::Complete, lead, 1};
  size_t length;
  char32_t c;
  // The second byte's range rules out overlong forms, surrogates and
  // code points past U+10FFFF before the rest is looked at.
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // 80 to BF only continue a character, C0 and C1 could only begin overlong forms, and F5
    // upwards would pass U+10FFFF.
    return {Utf8Status::Malformed, 0, 1};
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= n) return {Utf8Status::Incomplete, 0, n};
    uint8_t next = b[i];
    // The offending byte is not counted: E2 41 gives length 1, so 41 can still be decoded as its
    // own character.
    if (i == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) return {Utf8Status::Malformed, 0, i};
    c = (c << 6) | (next & 0x3F);
  }
  return {Utf8Status::Complete, c, length};
}
