// Prints the settings record of a SHAPES.BIN in words, as the game would
// read it: SHAPES.BIN in the current directory (found as DOS finds it,
// without regard to case), or the host file named.
// Exit code 0 when a record was shown, 1 when the file holds none or cannot
// be read. A reader that stops early (| head) ends it quietly.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "commands/hh/host_file.h"
#include "kit/files.h"
#include "platform/base/standard_fds.h"
#include "setup/settings_record.h"
#include "setup/setup_choices.h"

namespace {

uint16_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::string Unknown(int16_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "unknown (%04Xh)", static_cast<unsigned>(static_cast<uint16_t>(value)));
  return text;
}

std::string Word(std::span<const Choice> choices, int16_t value) {
  int index = FindChoice(choices, value);
  return index < 0 ? Unknown(value) : std::string(choices[index].label);
}

// DMA 0 is also what a run that never chose leaves; only the effects switch
// tells, so it stays "DMA 0".
std::string ChosenWord(std::span<const Choice> choices, int16_t value) {
  if (value == SettingsNotChosen && FindChoice(choices, value) < 0) return "none chosen";
  return Word(choices, value);
}

// Only the bytes up to the last fixed field count: a record is no larger.
constexpr size_t BytesNeeded = FixedFieldsEnd;

// The game's own lookup: the DOS name in the current directory.
bool ReadDosFile(std::string_view name, std::vector<uint8_t>& bytes) {
  FileHandle file = OpenForReading(name);
  if (file == NoFile) return false;
  int32_t length = FileLength(file);
  bool read = length >= 0;
  if (read) {
    bytes.resize(std::min(static_cast<size_t>(length), BytesNeeded));
    read = ReadBlock(file, bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  CloseFile(file);
  return read;
}

// 0, or 1 after a write error other than a reader that went away.
int FinishOutput(int status) {
  if (std::fflush(stdout) != 0 && errno != EPIPE) {
    std::perror("HH: standard output");
    return 1;
  }
  return status;
}

int ShowSettings(const std::string& path, bool named) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!(named ? ReadHostFile(path, BytesNeeded, bytes, why) : ReadDosFile(path, bytes))) {
    std::fprintf(stderr, "HH: cannot read %s%s%s\n", path.c_str(), why.empty() ? "" : ": ", why.c_str());
    return 1;
  }
  uint8_t record_bytes[SettingsRecordSize] = {};
  bool whole = bytes.size() >= static_cast<size_t>(SettingsRecordOffset + SettingsRecordSize);
  if (whole) std::copy_n(bytes.begin() + SettingsRecordOffset, SettingsRecordSize, record_bytes);
  SettingsRecord record = GetSettingsRecord(record_bytes);
  if (!whole || record.marker != SettingsMarker) {
    std::printf("%s holds no settings: run HEROCFG first.\n", path.c_str());
    return 1;
  }

  std::printf("Settings in %s\n", path.c_str());
  std::printf("Language  : %s\n", Word(LanguageChoices, record.language).c_str());
  std::printf("Soundcard : %s\n", Word(SoundCardStates, record.fmPresent).c_str());
  std::printf("Sound FX  : %s\n", Word(SoundFxChoices, record.fxEnabled).c_str());
  std::printf("FX-Port   : %s\n", ChosenWord(PortChoices, record.fxPort).c_str());
  std::printf("FX-IRQ    : %s\n", ChosenWord(IrqChoices, record.fxIrq).c_str());
  std::printf("FX-DMA    : %s\n", ChosenWord(DmaChoices, record.fxDma).c_str());

  if (bytes.size() < static_cast<size_t>(FixedFieldsEnd)) {
    std::printf("Fixed     : missing (file is %zu bytes)\n", bytes.size());
    return 0;
  }
  std::string entries;
  for (size_t i = 0; i < std::size(FixedCharacters); ++i) {
    if (i > 0 && i % FixedCharactersPerEntry == 0) entries += ' ';
    uint8_t ch = bytes[FixedCharacters[i].offset];
    entries += (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : '?';
  }
  std::printf("Entries   : %s\n", entries.c_str());
  std::printf("Numbers   :");
  for (const FixedNumber& field : FixedNumbers) {
    std::printf(" %u", static_cast<unsigned>(WordAt(bytes, field.offset)));
  }
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  OpenStandardDescriptors();  // also done before main: named so the linker keeps it
  IgnoreBrokenPipe();
  bool named = argc > 1;
  return FinishOutput(ShowSettings(named ? argv[1] : "SHAPES.BIN", named));
}
