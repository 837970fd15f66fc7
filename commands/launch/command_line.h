// A program's arguments as one Windows command line, quoted so that the
// program's C runtime (and CommandLineToArgvW) gives back each word as it
// was: a word without blanks or quotes goes bare; any other is quoted, a
// quote in it escaped with a backslash, and backslashes doubled where a
// quote follows them.
#pragma once
#include <string>
#include <vector>

namespace launch {

std::string QuotedWord(const std::string& word);

// The program's path first (quoted when it holds a blank: a path has no
// quotes), then each argument.
std::string CommandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace launch
