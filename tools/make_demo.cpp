// Lays out the demo distribution: the built programs beside eight
// generated data files, sized so that the ten game files together make
// the installer's 100 percent exactly, where the programs leave room.
// Usage: make_demo DIR HEROCFG.EXE HH.EXE
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "installer/game_files.h"
#include "platform/base/standard_fds.h"

namespace {

constexpr long MinimumShapesSize = 950;

// The eight data files come first in the list, the two programs last.
static_assert(GameFileList[8] == "HEROCFG.EXE" && GameFileList[9] == "HH.EXE");

long SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Deterministic bytes: the same kit on every build.
std::string NoiseBytes(long size, uint32_t seed) {
  std::string out(static_cast<size_t>(size), '\0');
  uint32_t state = seed;
  for (char& c : out) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return out;
}

// Text of the given size: the paragraph, then lines of filler, DOS line ends.
std::string TextOfSize(const std::string& paragraph, long size) {
  std::string out = paragraph;
  const std::string filler = "-- HOPPING HERO demo kit --\r\n";
  while (static_cast<long>(out.size()) < size) out += filler;
  out.resize(static_cast<size_t>(size));
  return out;
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

const char* ReadmeText =
    "HOPPING HERO - demonstration version\r\n"
    "COPPER BADGER SHAREWARE\r\n\r\n"
    "Run INSTALL from the distribution disk to copy the game to your hard\r\n"
    "disk. Then run HEROCFG.EXE in the game directory to choose the language\r\n"
    "and the sound card settings, and type HH to start the game.\r\n\r\n";
const char* LiesmichText =
    "HOPPING HERO - Demoversion\r\n"
    "COPPER BADGER SHAREWARE\r\n\r\n"
    "Starten Sie INSTALL, um das Spiel auf die Festplatte zu kopieren.\r\n"
    "Danach HEROCFG.EXE im Spielverzeichnis aufrufen und mit HH starten.\r\n\r\n";
const char* OrderText =
    "HOPPING HERO - how to order the full version\r\n\r\n"
    "This demonstration kit is generated for testing the installer and the\r\n"
    "setup tool. It holds no game.\r\n\r\n";

}  // namespace

int main(int argc, char** argv) {
  OpenStandardDescriptors();  // also done before main: named so the linker keeps it
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_demo DIR HEROCFG.EXE HH.EXE\n");
    return 2;
  }
  std::string kit = argv[1];
  long programs = SizeOf(argv[2]) + SizeOf(argv[3]);
  if (SizeOf(argv[2]) < 0 || SizeOf(argv[3]) < 0) {
    std::fprintf(stderr, "make_demo: cannot read the programs\n");
    return 1;
  }

  long room = TotalInstallSize - programs;
  const long palette = 768;  // 256 colours of three bytes
  const long text = 2048;    // each of the three text files
  long rest = room - palette - 3 * text;
  if (rest < MinimumShapesSize + 3) rest = MinimumShapesSize + 3;  // no room: the kit ends below 100 percent
  long tunes = rest * 20 / 100;
  long layers = rest * 35 / 100;
  long stages = rest * 15 / 100;
  long shapes = rest - tunes - layers - stages;
  if (shapes < MinimumShapesSize) {
    // Little room (large programs, as in a sanitizer build): SHAPES.BIN
    // keeps its minimum and the other three share what is left.
    long others = rest - MinimumShapesSize;
    tunes = others / 3;
    stages = others / 3;
    layers = others - tunes - stages;
    shapes = MinimumShapesSize;
  }

  std::string shape_bytes = NoiseBytes(shapes, 4);
  // The settings record at the start stays empty until the setup tool runs.
  for (int i = 0; i < 14; ++i) shape_bytes[static_cast<size_t>(i)] = '\0';

  // In the order of GameFileList.
  const std::string contents[8] = {
      NoiseBytes(tunes, 1),  NoiseBytes(palette, 2),         NoiseBytes(layers, 3),        shape_bytes,
      NoiseBytes(stages, 5), TextOfSize(LiesmichText, text), TextOfSize(ReadmeText, text), TextOfSize(OrderText, text),
  };
  long total = programs;
  for (int i = 0; i < 8; ++i) {
    std::string name(GameFileList[i]);
    if (!Write(kit + "/" + name, contents[i])) {
      std::fprintf(stderr, "make_demo: cannot write %s/%s\n", kit.c_str(), name.c_str());
      return 1;
    }
    total += static_cast<long>(contents[i].size());
  }
  if (total != TotalInstallSize)
    std::fprintf(stderr, "make_demo: the programs leave no room: the files hold %ld bytes\n", total);
  return 0;
}
