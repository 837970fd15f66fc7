/*
 * Splits an entry name at '/' and '\' and tests step by step, stopping at the first one that is
 * unfit.
 */
#include "commands/hopping-hero-install/entry_names.h"

#include <cctype>
#include <string>

namespace unpack {

namespace {

bool IsDevice(std::string_view step) {
  // Windows sees a device behind an extension or trailing spaces too: "nul .txt" gives the stem
  // "nul ", then "NUL".
  std::string stem(step.substr(0, step.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
    return true;
  bool numbered = stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0);
  return numbered && std::isdigit(static_cast<unsigned char>(stem[3]));
}

bool UnfitStep(std::string_view step) {
  if (step.empty() || step == ".") return false;
  for (char c : step) {
    if (static_cast<unsigned char>(c) < ' ' || std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
      return true;
  }
  // A ".." step ends in a dot and so is unfit as well; back() needs the empty step to have
  // returned above.
  return step.back() == '.' || step.back() == ' ' || IsDevice(step);
}

}  // namespace

bool UnfitOnWindows(std::string_view name) {
  while (true) {
    size_t end = name.find_first_of("/\\");
    if (UnfitStep(name.substr(0, end))) return true;
    if (end == std::string_view::npos) return false;
    name.remove_prefix(end + 1);
  }
}

}  // namespace unpack
