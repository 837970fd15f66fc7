// The setup tool's choices and the game's data file SHAPES.BIN that carries
// them to the game: a 14-byte record at offset 0 and fixed fields from
// offset 100 to 949, patched in place.
#pragma once
#include <cstdint>
#include <string_view>

#include "kit/files.h"
#include "setup/settings_record.h"

constexpr std::string_view DataFileName = "SHAPES.BIN";

extern SettingsRecord CurrentSettings;
// Open from OpenDataFile to SaveSettings; never read.
extern FileHandle DataFile;

// Opens DataFile for reading and writing; true when it is open.
bool OpenDataFile();
// Writes the record and the fixed fields into DataFile and closes it.
// True only when every seek, write, the flush and the close succeeded.
bool SaveSettings();
