#include "setup/settings.h"

SettingsRecord CurrentSettings;
FileHandle DataFile = NoFile;

namespace {

void PutWord(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value & 0xFF);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

bool PatchAt(int32_t offset, const void* bytes, int32_t count) {
  return SeekTo(DataFile, offset) && WriteBlock(DataFile, bytes, count);
}

// Every write has its own seek, so none depends on where the last one ended.
// The first failure ends the patch: the file is only closed then.
bool WriteSettingsAndFixedFields() {
  CurrentSettings.marker = SettingsMarker;
  uint8_t record[SettingsRecordSize];
  PutSettingsRecord(CurrentSettings, record);
  if (!PatchAt(SettingsRecordOffset, record, SettingsRecordSize)) return false;
  for (const FixedCharacter& field : FixedCharacters) {
    if (!PatchAt(field.offset, &field.ch, 1)) return false;
  }
  for (const FixedNumber& field : FixedNumbers) {
    uint8_t word[2];
    PutWord(word, field.value);
    if (!PatchAt(field.offset, word, 2)) return false;
  }
  return FlushFile(DataFile);
}

}  // namespace

bool OpenDataFile() {
  DataFile = OpenExisting(DataFileName);
  return TakeIoStatus() <= 0 && DataFile != NoFile;
}

bool SaveSettings() {
  bool written = WriteSettingsAndFixedFields();
  bool closed = CloseFile(DataFile);
  DataFile = NoFile;
  return written && closed;
}
