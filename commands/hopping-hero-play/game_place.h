// Where DOSBox finds the game: checked on the host before DOSBox starts,
// and reached through a short private link, so that neither the length
// of the user's folder nor its spelling ever meets DOSBox's parsers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "commands/hopping-hero-play/dosbox_config.h"

// True when mount's DOS directory leads, each name matched as DOSBox
// matches it (without regard to case, one host entry each), from its
// folder to one file HH.EXE; false with the reason in *refusal.
bool GameReachable(const GameMount& mount, std::string* refusal);

// A 0700 folder of this run's own, holding "c", a link to the drive
// folder, and the configuration files, each made new in it.
struct Scratch {
  std::string folder;
  std::string link;  // folder + "/c"
  int fd = -1;       // the folder, open
};

// Makes the folder in the first parent that fits, and the link to
// drive_folder; false with the reason in *err.
bool MakeScratch(const std::string& drive_folder, Scratch* scratch, std::string* err);

// Makes the file name in the folder, never through a link or over an
// entry already there; false with the reason in *err.
bool WriteScratchFile(const Scratch& scratch, const std::string& name, std::string_view text, std::string* err);

// Removes the files named, the link and the folder.
void RemoveScratch(const Scratch& scratch, const std::string* names, int count);
