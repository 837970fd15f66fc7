#include "commands/launch/command_line.h"

namespace launch {

std::string QuotedWord(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there each is doubled, and
    // the quote itself escaped.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Before the closing quote too.
  out.append(2 * backslashes, '\\');
  out += '"';
  return out;
}

std::string CommandLine(const std::string& program, const std::vector<std::string>& args) {
  // The program's own word is read to its closing quote, backslashes and all.
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal plus a string.
  std::string line;
  bool quoted = program.find_first_of(" \t") != std::string::npos;
  if (quoted) line += '"';
  line += program;
  if (quoted) line += '"';
  for (const std::string& arg : args) {
    line += ' ';
    line += QuotedWord(arg);
  }
  return line;
}

}  // namespace launch
