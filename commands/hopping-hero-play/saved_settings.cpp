/*
 * Reads the first bytes of a game file and tells from them whether SHAPES.BIN holds a saved
 * settings record.
 */
#include "commands/hopping-hero-play/saved_settings.h"

#include "kit/files.h"
#include "setup/settings.h"

bool ReadFileStart(std::string_view name, uint8_t* bytes, int32_t count, int32_t* got) {
  FileHandle file = OpenForReading(name);
  if (file == NoFile) {
    TakeIoStatus();
    return false;
  }
  int32_t length = FileLength(file);
  *got = length < count ? length : count;
  bool read = *got >= 0 && ReadBlock(file, bytes, *got);
  CloseFile(file);
  TakeIoStatus();
  return read;
}

SavedSettings ReadSavedSettings(SettingsRecord* record) {
  uint8_t bytes[SettingsRecordSize] = {};
  int32_t got = 0;
  if (!ReadFileStart(DataFileName, bytes, SettingsRecordSize, &got)) return SavedSettings::Unreadable;
  *record = GetSettingsRecord(bytes);
  // A file shorter than the record still reads, its missing tail left zero, but counts as NoneYet
  // even when the marker matches.
  bool saved = got == SettingsRecordSize && record->marker == SettingsMarker;
  return saved ? SavedSettings::Read : SavedSettings::NoneYet;
}
