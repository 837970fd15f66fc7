/*
 * Packs and unpacks the settings record through one table of member pointers, so that writing and
 * reading cannot disagree on the order of the words.
 */
#include "setup/settings_record.h"

namespace {

constexpr int WordCount = SettingsRecordSize / 2;

int16_t SettingsRecord::*const Fields[WordCount] = {
    &SettingsRecord::marker, &SettingsRecord::language, &SettingsRecord::fmPresent, &SettingsRecord::fxEnabled,
    &SettingsRecord::fxPort, &SettingsRecord::fxIrq,    &SettingsRecord::fxDma,
};

}  // namespace

void PutSettingsRecord(const SettingsRecord& record, uint8_t (&bytes)[SettingsRecordSize]) {
  for (int i = 0; i < WordCount; ++i) {
    // Unsigned, so that the shift brings in no sign bits: -1 becomes FF FF, and 220h becomes 20
    // 02.
    auto value = static_cast<uint16_t>(record.*Fields[i]);
    bytes[2 * i] = static_cast<uint8_t>(value & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
  }
}

SettingsRecord GetSettingsRecord(const uint8_t (&bytes)[SettingsRecordSize]) {
  SettingsRecord record{};
  for (int i = 0; i < WordCount; ++i) {
    record.*Fields[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return record;
}
