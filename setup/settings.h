// The setup tool's choices and the game's data file SHAPES.BIN that carries
// them to the game: a 14-byte record at offset 0 and fixed fields from
// offset 100 to 949, patched in place.
#pragma once
#include <cstdint>
#include <string_view>

#include "kit/files.h"

// Seven little-endian 16-bit words in the file, in this order. FFFFh (-1)
// is yes in fmPresent and fxEnabled, 0 is no.
struct SettingsRecord {
  int16_t marker;
  int16_t language;  // 1 German, 2 English
  int16_t fmPresent;
  int16_t fxEnabled;
  int16_t fxPort;  // 210h..260h; 0 when never chosen
  int16_t fxIrq;   // 0 when never chosen
  int16_t fxDma;   // 0 also when never chosen
};

constexpr int16_t SettingsYes = -1;
constexpr int16_t SettingsNo = 0;

constexpr std::string_view DataFileName = "SHAPES.BIN";

extern SettingsRecord CurrentSettings;
// Open from OpenDataFile to SaveSettings; never read.
extern FileHandle DataFile;

// Opens DataFile for reading and writing; true when it is open.
bool OpenDataFile();
// Writes the record and the fixed fields into DataFile and closes it.
// True only when every seek, write, the flush and the close succeeded.
bool SaveSettings();
