/*
 * Translates characters into PC key codes: AltScan looks up the scan code for a key pressed with
 * Alt, and TypedKeyAt decodes one UTF-8 character into its code page 437 code.
 */
#include "platform/pc/pc_keys.h"

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"

namespace {

// Alt with a letter gives the scan code of the letter's key, A to Z.
constexpr uint8_t AltLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                       0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Alt with 1..9, 0: the top-row digit keys.
constexpr uint8_t AltDigitScan[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};

struct AltPunctuation {
  char ch;
  uint8_t scan;
};
constexpr AltPunctuation AltPunctuationScan[] = {
    {'-', 0x82}, {'=', 0x83},  {'[', 0x1A}, {']', 0x1B}, {';', 0x27}, {'\'', 0x28},
    {'`', 0x29}, {'\\', 0x2B}, {',', 0x33}, {'.', 0x34}, {'/', 0x35},
};

}  // namespace

uint8_t AltScan(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return AltLetterScan[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return AltLetterScan[ch - 'A'];
  // The table is indexed by digit value, so '0' takes the first entry, 81h, and '1' the second,
  // 78h.
  if (ch >= '0' && ch <= '9') return AltDigitScan[ch - '0'];
  for (const AltPunctuation& p : AltPunctuationScan) {
    if (p.ch == static_cast<char>(ch)) return p.scan;
  }
  return 0;
}

TypedKey TypedKeyAt(const uint8_t* b, size_t n) {
  Utf8Char u = DecodeUtf8(b, n);
  // Length 0 tells the caller to come back with more bytes.
  if (u.status == Utf8Status::Incomplete) return {0, 0};
  // The bad bytes still have a length, so the caller can step over them. By contrast C3 9C gives
  // length 2 and code 9Ah.
  if (u.status == Utf8Status::Malformed) return {u.length, 0};
  return {u.length, CodeOfGlyph(u.c)};
}
