// The remembered places read and made this run's, the same on every system.
#include <string>
#include <string_view>

#include "commands/launch/launch.h"
#include "commands/launch/places_file.h"
#include "commands/launch/places_text.h"
#include "platform/base/host_environment.h"

namespace launch {

namespace {

// Shared by both functions below, which return references to it: a later UseRememberedPlaces
// changes what earlier callers hold.
RememberedPlaces remembered;

}  // namespace

const RememberedPlaces& UseRememberedPlaces(std::string_view name) {
  remembered = RememberedPlaces{};
  std::string text;
  if (!ReadPlacesText(name, &text)) return remembered;
  int bad_line = 0;
  remembered = ParsePlaces(text, &bad_line);
  // Stays 0 when every line was understood; otherwise the places that could be read are still
  // used.
  if (bad_line > 0) {
    Complain(name, PlacesPath() + ": line " + std::to_string(bad_line) +
                       " is not understood and was left out (hopping-hero-install writes the file anew)");
  }
  bool changed = false;
  for (int i = 0; i < DriveLetterCount; ++i) {
    // A drive the environment already names keeps its folder. Index 3 gives HERO_DRIVE_D.
    if (remembered.drive_folders[i].empty() || !HostEnv().drive_folders[i].empty()) continue;
    SetEnvironment((std::string("HERO_DRIVE_") + static_cast<char>('A' + i)).c_str(), remembered.drive_folders[i]);
    changed = true;
  }
  // HostEnv() holds settings read earlier, so they are loaded again to take in the variables just
  // set.
  if (changed) LoadHostEnvironment();
  return remembered;
}

const RememberedPlaces& RememberedPlacesOfRun() { return remembered; }

}  // namespace launch
