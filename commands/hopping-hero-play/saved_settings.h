// The settings record HEROCFG saved in the game folder's SHAPES.BIN, read
// by the play command before it starts DOSBox and by the setup command
// after HEROCFG has saved.
#pragma once
#include <cstdint>
#include <string_view>

#include "setup/settings_record.h"

// Reads up to count bytes from the start of the file name in the current
// directory, found as DOS finds it, into bytes; *got tells how many.
// False when the file does not open or read.
bool ReadFileStart(std::string_view name, uint8_t* bytes, int32_t count, int32_t* got);

enum class SavedSettings { Unreadable, NoneYet, Read };

// The record of SHAPES.BIN in the current directory.
SavedSettings ReadSavedSettings(SettingsRecord* record);
