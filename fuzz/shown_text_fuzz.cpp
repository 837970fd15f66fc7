// The names the play command shows, under any bytes. Shown text holds no
// control byte, DEL, C1 control or broken UTF-8, and text with none of
// them is shown as it is. A shell-quoted word is one word the shell reads
// back as the original bytes (no name holds a NUL, which no shell word
// can), and is itself text that shows as it is, so a hint holding it
// stays printable.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/launch/shown_text.h"
#include "platform/base/utf8.h"

namespace {

[[noreturn]] void Fault(const char* what, std::string_view detail) {
  std::fprintf(stderr, "shown text: %s: ", what);
  for (char c : detail) std::fprintf(stderr, "\\x%02X", static_cast<uint8_t>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

// Whether text is whole UTF-8 of no control character.
bool Printable(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    Utf8Char ch = DecodeUtf8(bytes + at, text.size() - at);
    if (ch.status != Utf8Status::Complete || ch.c < 0x20 || (ch.c >= 0x7F && ch.c < 0xA0)) return false;
    at += ch.length;
  }
  return true;
}

// Bytes a shell takes as they are outside quotes.
bool Plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_./-+,:@%=").find(c) != std::string_view::npos;
}

// A shell word of bare bytes, '...' and $'...' parts, read as bash reads
// it; false when the word ends early or holds anything else.
bool ReadWord(std::string_view word, std::string& out) {
  out.clear();
  size_t at = 0;
  bool quoted = false;
  while (at < word.size()) {
    if (word[at] == '\'') {
      size_t end = word.find('\'', at + 1);
      if (end == std::string_view::npos) return false;
      out.append(word.substr(at + 1, end - at - 1));
      at = end + 1;
      quoted = true;
    } else if (word[at] == '\\' && at + 1 < word.size()) {
      out += word[at + 1];
      at += 2;
    } else if (word.compare(at, 2, "$'") == 0) {
      at += 2;
      for (;;) {
        if (at >= word.size()) return false;
        char c = word[at++];
        if (c == '\'') break;
        if (c != '\\') {
          out += c;
          continue;
        }
        if (at >= word.size()) return false;
        char e = word[at];
        if (e == '\\' || e == '\'' || e == '"' || e == '?') {
          out += e;
          ++at;
          continue;
        }
        if (e < '0' || e > '7') return false;  // escapes the quoter never writes
        int value = 0;
        for (int digits = 0; digits < 3 && at < word.size() && word[at] >= '0' && word[at] <= '7'; ++digits)
          value = value * 8 + (word[at++] - '0');
        out += static_cast<char>(value);
      }
      quoted = true;
    } else if (Plain(word[at])) {
      out += word[at++];
    } else {
      return false;
    }
  }
  return quoted || !out.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string shown = ShownText(text);
  if (!Printable(shown)) Fault("shown text that is not printable", text);
  if (Printable(text) && shown != text) Fault("printable text changed", text);

  if (text.find('\0') != std::string_view::npos) return 0;
  std::string word = ShellQuoted(text), back;
  if (!ReadWord(word, back)) Fault("a quoted word the shell reads otherwise", word);
  if (back != text) Fault("a quoted word that reads back other bytes", text);
  if (ShownText(word) != word) Fault("a quoted word that does not show as it is", text);
  return 0;
}
