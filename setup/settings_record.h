// The settings record as SHAPES.BIN carries it to the game: 14 bytes at
// offset 0, seven little-endian 16-bit words, and the fixed fields every
// save writes after it, from offset 100 to 949. HEROCFG writes them; the
// tools around the game read them back through the same layout.
#pragma once
#include <cstdint>
#include <iterator>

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

constexpr int32_t SettingsRecordOffset = 0;
constexpr int SettingsRecordSize = 14;
constexpr int16_t SettingsYes = -1;
constexpr int16_t SettingsNo = 0;
// Port, IRQ and DMA of a run that never switched the effects on.
constexpr int16_t SettingsNotChosen = 0;
// The first word of a record HEROCFG saved.
constexpr int16_t SettingsMarker = -1;

struct FixedCharacter {
  int32_t offset;
  char ch;
};

// Three entries of three characters each, where the game expects them:
// entry k at 100k, 100k + 45 and 100k + 98.
constexpr FixedCharacter FixedCharacters[] = {
    {100, 'C'}, {145, 'O'}, {198, 'P'},  //
    {200, 'B'}, {245, 'A'}, {298, 'D'},  //
    {300, 'G'}, {345, 'E'}, {398, 'R'},
};
constexpr int FixedCharactersPerEntry = 3;

// Little-endian 16-bit words.
struct FixedNumber {
  int32_t offset;
  uint16_t value;
};

constexpr FixedNumber FixedNumbers[] = {
    {422, 0}, {456, 1}, {532, 2000}, {753, 1000}, {948, 800},
};

// One past the last fixed byte: the size of a file a save has written.
constexpr int32_t FixedFieldsEnd = FixedNumbers[std::size(FixedNumbers) - 1].offset + 2;

void PutSettingsRecord(const SettingsRecord& record, uint8_t (&bytes)[SettingsRecordSize]);
SettingsRecord GetSettingsRecord(const uint8_t (&bytes)[SettingsRecordSize]);
