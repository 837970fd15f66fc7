// What the commands read from DOSBox's words and files on every system:
// its version, the sections of a configuration, the newest of several.
#pragma once
#include <string>
#include <string_view>

// text holds part, without regard to case.
bool ContainsAnyCase(std::string_view text, std::string_view part);

// The word after "version " (up to a comma, blank or line end).
std::string VersionWord(std::string_view text);

// A version fit for a file name.
bool PlainVersion(const std::string& version);
