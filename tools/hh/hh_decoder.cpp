// Prints the settings record of a SHAPES.BIN in words, as the game would
// read it: SHAPES.BIN in the current directory (found as DOS finds it,
// without regard to case), or the host file named.
// Exit code 0 when a record was shown, 1 when the file holds none or cannot
// be read. A reader that stops early (| head) ends it quietly.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>
#include "platform/base/standard_fds.h"

#include "kit/files.h"

namespace {

constexpr size_t RecordSize = 14;
constexpr size_t FixedFieldsEnd = 950;
constexpr int FixedCharacterOffsets[] = {100, 145, 198, 200, 245, 298, 300, 345, 398};
constexpr int FixedNumberOffsets[] = {422, 456, 532, 753, 948};

uint16_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::string Unknown(uint16_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "unknown (%04Xh)", static_cast<unsigned>(value));
  return text;
}

std::string YesNo(uint16_t value, const char* yes, const char* no) {
  if (value == 0xFFFF) return yes;
  if (value == 0) return no;
  return Unknown(value);
}

std::string LanguageText(uint16_t value) {
  if (value == 1) return "Deutsch";
  if (value == 2) return "English";
  return Unknown(value);
}

std::string PortText(uint16_t value) {
  if (value == 0) return "none chosen";
  if (value >= 0x210 && value <= 0x260 && value % 0x10 == 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%Xh", static_cast<unsigned>(value));
    return text;
  }
  return Unknown(value);
}

std::string IrqText(uint16_t value) {
  if (value == 0) return "none chosen";
  if (value == 2 || value == 3 || value == 5 || value == 7 || value == 10) return "IRQ " + std::to_string(value);
  return Unknown(value);
}

std::string DmaText(uint16_t value) {
  // 0 is DMA 0 as well as no channel chosen; only the effects switch tells.
  if (value == 0 || value == 1 || value == 3) return "DMA " + std::to_string(value);
  return Unknown(value);
}

// False when the file cannot be opened or read (a directory, say).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  bool read_all = !std::ferror(file);
  std::fclose(file);
  return read_all;
}

// The game's own lookup: the DOS name in the current directory.
bool ReadDosFile(std::string_view name, std::vector<uint8_t>& bytes) {
  FileHandle file = OpenForReading(name);
  if (file == NoFile) return false;
  int32_t length = FileLength(file);
  bool read = length >= 0;
  if (read) {
    bytes.resize(static_cast<size_t>(length));
    read = ReadBlock(file, bytes.data(), length);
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
  if (!(named ? ReadWholeFile(path, bytes) : ReadDosFile(path, bytes))) {
    std::fprintf(stderr, "HH: cannot read %s\n", path.c_str());
    return 1;
  }
  if (bytes.size() < RecordSize || WordAt(bytes, 0) != 0xFFFF) {
    std::printf("%s holds no settings: run HEROCFG first.\n", path.c_str());
    return 1;
  }

  std::printf("Settings in %s\n", path.c_str());
  std::printf("Language  : %s\n", LanguageText(WordAt(bytes, 2)).c_str());
  std::printf("Soundcard : %s\n", YesNo(WordAt(bytes, 4), "Installed", "Not installed").c_str());
  std::printf("Sound FX  : %s\n", YesNo(WordAt(bytes, 6), "ON", "OFF").c_str());
  std::printf("FX-Port   : %s\n", PortText(WordAt(bytes, 8)).c_str());
  std::printf("FX-IRQ    : %s\n", IrqText(WordAt(bytes, 10)).c_str());
  std::printf("FX-DMA    : %s\n", DmaText(WordAt(bytes, 12)).c_str());

  if (bytes.size() < FixedFieldsEnd) {
    std::printf("Fixed     : missing (file is %zu bytes)\n", bytes.size());
    return 0;
  }
  std::string entries;
  for (size_t i = 0; i < std::size(FixedCharacterOffsets); ++i) {
    if (i > 0 && i % 3 == 0) entries += ' ';
    uint8_t ch = bytes[FixedCharacterOffsets[i]];
    entries += (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : '?';
  }
  std::printf("Entries   : %s\n", entries.c_str());
  std::printf("Numbers   :");
  for (int offset : FixedNumberOffsets) std::printf(" %u", static_cast<unsigned>(WordAt(bytes, offset)));
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  OpenStandardDescriptors();  // also done before main: named so the linker keeps it
  signal(SIGPIPE, SIG_IGN);
  bool named = argc > 1;
  return FinishOutput(ShowSettings(named ? argv[1] : "SHAPES.BIN", named));
}
