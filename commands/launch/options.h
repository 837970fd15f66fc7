// The commands' options, read with getopt_long from a table: "--" ends
// them, "--name=value" and unique abbreviations work, and operands may
// stand between options. Long options in a table take values from
// FirstLongOption on, so that a refused one is told as it was typed.
#pragma once
#include <getopt.h>

#include <string>
#include <string_view>

namespace launch {

constexpr int FirstLongOption = 256;

// The next option's value from table (and from shorts, getopt's short
// option letters); -1 once the options end, optind then indexing the first
// operand. '?' for an argument that is no option of the table, or one given
// a value it does not take; *refused then holds it as typed.
int NextOption(int argc, char** argv, const char* shorts, const option* table, std::string* refused);

// Tells the user of an argument the command does not take, in the form
// "NAME: HOW argument 'ARG'; try 'NAME --help'", and returns 2, the exit
// code of bad usage.
int RefuseArgument(std::string_view name, std::string_view how, std::string_view argument);

}  // namespace launch
