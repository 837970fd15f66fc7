/*
 * Reads the record at the start of SHAPES.BIN and compares its marker; a file that is missing, too
 * short or unreadable counts as holding none.
 */
#include "commands/hopping-hero-install/saved_settings.h"

#include <cstdint>

#include "kit/files.h"
#include "setup/settings_record.h"

bool HoldsSavedSettings() {
  uint8_t bytes[SettingsRecordSize] = {};
  FileHandle file = OpenForReading("SHAPES.BIN");
  bool read = file != NoFile && FileLength(file) >= SettingsRecordSize && ReadBlock(file, bytes, SettingsRecordSize);
  if (file != NoFile) CloseFile(file);
  TakeIoStatus();
  return read && GetSettingsRecord(bytes).marker == SettingsMarker;
}
