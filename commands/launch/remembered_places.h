// What the install command remembers for the next shell and the menu: the
// drive folders it was given and where each installation went, as the
// lines of a small text file. Names may hold any byte but NUL: controls,
// '%' and, in a field that is not a line's last, blanks are written %HH.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/host_environment.h"

namespace launch {

struct RememberedGame {
  std::string dos_path;  // "D:\HERO"
  std::string folder;    // the host folder it was in then
};

struct RememberedPlaces {
  std::string drive_folders[DriveLetterCount];  // absolute; empty: none remembered
  std::vector<RememberedGame> games;            // the newest first
};

// The games kept at most; older ones are forgotten.
constexpr size_t RememberedGamesKept = 8;

// The file's text for places.
std::string FormatPlaces(const RememberedPlaces& places);

// The places text names. Lines it does not understand are left out;
// *bad_line is the number of the first of them (0 when none), for the
// caller to tell.
RememberedPlaces ParsePlaces(std::string_view text, int* bad_line);

// places with the game at dos_path (in folder) as the newest, once.
void AddGame(RememberedPlaces& places, const RememberedGame& game);

}  // namespace launch
