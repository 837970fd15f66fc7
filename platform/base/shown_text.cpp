/*
 * Walks the text one decoded character at a time, copying printable ones unchanged and writing the
 * bytes of the others as hex escapes.
 */
#include "platform/base/shown_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/base/utf8.h"

namespace {

void AppendHex(std::string& out, uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  out += text;
}

}  // namespace

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

std::string ShownText(std::string_view text) {
  std::string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t at = 0;
  while (at < text.size()) {
    Utf8Char ch = DecodeUtf8(bytes + at, text.size() - at);
    if (ch.status == Utf8Status::Complete && !IsControl(ch.c)) {
      out.append(text.substr(at, ch.length));
      at += ch.length;
      continue;
    }
    // An incomplete character takes all the bytes left, which ends the loop; otherwise only its
    // own bytes are escaped, a newline becoming \x0A.
    size_t length = ch.status == Utf8Status::Incomplete ? text.size() - at : ch.length;
    for (size_t i = 0; i < length; ++i) AppendHex(out, bytes[at + i]);
    at += length;
  }
  return out;
}
