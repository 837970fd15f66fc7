/*
 * Quotes a text as one shell word in the plainest form that holds it, trying bare, then single
 * quotes, then $'...', where valid printable characters stay readable and other bytes become octal
 * escapes.
 */
#include "commands/launch/shown_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/base/utf8.h"

namespace {

bool SafeInShell(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         std::string_view("_./-+,:@%=").find(ch) != std::string_view::npos;
}

}  // namespace

std::string ShellQuoted(std::string_view text) {
  bool safe = !text.empty();
  for (char ch : text) safe = safe && SafeInShell(ch);
  if (safe) return std::string(text);
  // What ShownText would escape (C1 controls and broken UTF-8 too) would
  // reach the terminal raw between plain quotes.
  if (ShownText(text) == text) {
    std::string out = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds \' and reopens:
    // it's becomes 'it'\''s'.
    for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
  }
  std::string out = "$'";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t at = 0;
  while (at < text.size()) {
    Utf8Char ch = DecodeUtf8(bytes + at, text.size() - at);
    if (ch.status == Utf8Status::Complete && !IsControl(ch.c)) {
      for (char byte : text.substr(at, ch.length)) {
        if (byte == '\'' || byte == '\\') out += '\\';
        out += byte;
      }
      at += ch.length;
      continue;
    }
    size_t length = ch.status == Utf8Status::Incomplete ? text.size() - at : ch.length;
    for (size_t i = 0; i < length; ++i) {
      char code[8];
      // Three digits even for small values, so a digit that follows is not read into the escape:
      // byte 1 before "2" gives \0012.
      std::snprintf(code, sizeof code, "\\%03o", bytes[at + i]);
      out += code;
    }
    at += length;
  }
  return out + "'";
}
