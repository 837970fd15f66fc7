// The DOSBox configuration that gives the game the hardware its settings
// record names: the FM chip at 388h when HEROCFG found one, and, with the
// sound effects on, a Sound Blaster at the saved port, IRQ and DMA channel.
#pragma once
#include <string>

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
