// The settings record as SHAPES.BIN carries it to the game: 14 bytes at
// offset 0, seven little-endian 16-bit words. HEROCFG writes it; the tools
// around the game read it back through the same layout.
#pragma once
#include <cstdint>

// The words in file order. FFFFh (-1) is yes in fmPresent and fxEnabled,
// 0 is no.
struct SettingsRecord {
  int16_t marker;
  int16_t language;  // 1 German, 2 English
  int16_t fmPresent;
  int16_t fxEnabled;
  int16_t fxPort;  // 210h..260h; 0 when never chosen
  int16_t fxIrq;   // 0 when never chosen
  int16_t fxDma;   // 0 also when never chosen
};

constexpr int SettingsRecordSize = 14;
constexpr int16_t SettingsYes = -1;
constexpr int16_t SettingsNo = 0;
// The first word of a record HEROCFG saved.
constexpr int16_t SettingsMarker = -1;

void PutSettingsRecord(const SettingsRecord& record, uint8_t (&bytes)[SettingsRecordSize]);
SettingsRecord GetSettingsRecord(const uint8_t (&bytes)[SettingsRecordSize]);
