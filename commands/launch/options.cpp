#include "commands/launch/options.h"

#include <string>

#include "commands/launch/launch.h"

namespace launch {

int NextOption(int argc, char** argv, const char* shorts, const option* table, std::string* refused) {
  opterr = 0;  // the command tells in its own words
  int value = getopt_long(argc, argv, shorts, table, nullptr);
  if (value != '?') return value;
  // A short letter leaves optopt holding it, possibly in the middle of a
  // cluster (-dx); a long option has moved optind past itself.
  if (optopt > 0 && optopt < FirstLongOption) {
    *refused = std::string("-") + static_cast<char>(optopt);
  } else {
    *refused = argv[optind - 1];
  }
  return '?';
}

int RefuseArgument(std::string_view name, std::string_view how, std::string_view argument) {
  std::string text(how);
  text += " argument '";
  text += argument;
  text += "'; try '";
  text += name;
  text += " --help'";
  Complain(name, text);
  return 2;
}

}  // namespace launch
