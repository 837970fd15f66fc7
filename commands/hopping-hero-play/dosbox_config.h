// The DOSBox configuration that gives the game the hardware its settings
// record names: the FM chip at 388h when HEROCFG found one, and, with the
// sound effects on, a Sound Blaster at the saved port, IRQ and DMA channel.
#pragma once
#include <string>
#include <string_view>

#include "setup/settings_record.h"

// Where the game lies: the DOS drive letter, the host folder that is that
// drive, and the game's directory on it as DOS text ("\HERO").
struct GameMount {
  char letter = 'C';
  std::string folder;
  std::string directory;
};

// True with the whole dosbox.conf in *out; false with one line per
// reason in *err when DOSBox cannot give what the record asks for (a
// port, IRQ or channel it does not emulate, a folder it cannot mount).
bool MakeDosboxConfig(const SettingsRecord& record, const GameMount& mount, std::string* out, std::string* err);

// True when DOSBox gives the game what the record asks for: the sound
// card's port, IRQ and DMA channel among those it emulates, and a record
// HEROCFG saves; false with one line per reason in *refusal, each naming
// the choices that work.
bool DosboxEmulates(const SettingsRecord& record, std::string* refusal);

// True when the mount command can take folder: absolute, and without a
// character that would end its quoted word or its line.
bool DosboxCanMount(std::string_view folder);
