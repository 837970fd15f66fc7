// The remembered places in a file of the user's own,
// ${XDG_CONFIG_HOME:-~/.config}/hopping-hero/places: written by the
// install command once a game is installed, read by every command, so a
// game on drive D is found in the next shell and from the menu too.
#pragma once
#include <string>
#include <string_view>

#include "commands/launch/remembered_places.h"

namespace launch {

// The file's path; empty when there is no home to keep it in.
std::string PlacesPath();

// Reads the file and makes its drives this run's (and its children's)
// where the environment names none: HERO_DRIVE_* override it. A missing
// file is no places; one that is damaged, a link, or not the user's is
// told in name's words and what cannot be used of it is left out.
const RememberedPlaces& UseRememberedPlaces(std::string_view name);

// What UseRememberedPlaces read; no places before it.
const RememberedPlaces& RememberedPlacesOfRun();

// Replaces the file with places at once, private to the user, never
// through a link. False, the reason in *err, when it could not be.
bool WritePlaces(const RememberedPlaces& places, std::string* err);

}  // namespace launch
