// INSTALL copies the game's own SHAPES.BIN, as under DOS, so a game
// installed over one HEROCFG configured loses the settings saved there.
// The places INSTALL is likely to put it are looked at before it runs, so
// that the command can tell afterwards that they were reset.
#pragma once
#include <string>

#include "commands/launch/remembered_places.h"

// Notes which of C:\HERO and the remembered installations hold settings
// HEROCFG saved. Never makes a drive's folder. False when it could not
// come back to the current directory.
bool NoteConfiguredGames(const launch::RememberedPlaces& places);

// True when folder was one of them and its SHAPES.BIN holds none now.
bool SettingsWereReset(const std::string& folder);
