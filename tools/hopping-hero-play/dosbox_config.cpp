/*
 * Turns a settings record and the game's place on a DOS drive into the text of a DOSBox
 * configuration, or into a refusal that tells the user what to change. The checks run first and
 * add a line for each fault they find, so several faults are reported together. The text is built
 * only when there is no refusal, and it relies on that: paths and numbers go into it without
 * escaping.
 */
#include "tools/hopping-hero-play/dosbox_config.h"

#include <cstdio>
#include <string_view>

namespace {

// What DOSBox 0.74's Sound Blaster accepts of HEROCFG's choices; any other
// value it would silently replace with its default.
constexpr int EmulatedPorts[] = {0x220, 0x240, 0x260};
constexpr int OfferedPorts[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
constexpr int EmulatedIrqs[] = {3, 5, 7, 10};
constexpr int OfferedIrqs[] = {2, 3, 5, 7, 10};
constexpr int EmulatedDmas[] = {0, 1, 3};

template <size_t N>
bool OneOf(int value, const int (&list)[N]) {
  for (int entry : list) {
    if (entry == value) return true;
  }
  return false;
}

std::string Hex(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%Xh", static_cast<unsigned>(value));
  return text;
}

void CheckSoundCard(const SettingsRecord& record, std::string& refusal) {
  // The cast brings the value into 0 to 65535, so a stored FFFFh is reported as FFFFh and not as a
  // negative number. Port 210h is offered but not emulated, so DOSBox is named as the obstacle;
  // port 7 is in neither list, so SHAPES.BIN is.
  int port = static_cast<uint16_t>(record.fxPort);
  if (!OneOf(port, EmulatedPorts)) {
    refusal += OneOf(port, OfferedPorts) ? "DOSBox cannot put a sound card at port " + Hex(port)
                                         : "SHAPES.BIN holds no port HEROCFG offers (" + Hex(port) + ")";
    refusal += "; choose 220h, 240h or 260h.\n";
  }
  int irq = static_cast<uint16_t>(record.fxIrq);
  if (!OneOf(irq, EmulatedIrqs)) {
    refusal += OneOf(irq, OfferedIrqs) ? "DOSBox cannot give a sound card IRQ " + std::to_string(irq)
                                       : "SHAPES.BIN holds no IRQ HEROCFG offers (" + std::to_string(irq) + ")";
    refusal += "; choose IRQ 3, IRQ 5, IRQ 7 or IRQ 10.\n";
  }
  int dma = static_cast<uint16_t>(record.fxDma);
  if (!OneOf(dma, EmulatedDmas)) {
    refusal +=
        "SHAPES.BIN holds no DMA channel HEROCFG offers (" + std::to_string(dma) + "); choose DMA 0, DMA 1 or DMA 3.\n";
  }
}

// The mount command takes the folder in double quotes, one autoexec line.
bool Mountable(std::string_view folder) {
  if (folder.empty() || folder[0] != '/') return false;
  for (char ch : folder) {
    // A quote would end the quoted path early, and a line break would start another autoexec
    // command. Without the cast, a UTF-8 byte such as C3h would be negative where char is signed
    // and be refused as a control character.
    if (ch == '"' || static_cast<unsigned char>(ch) < 0x20) return false;
  }
  return true;
}

// The directory follows cd without quotes, so a space (20h) is refused too, as are control
// characters and bytes above 7Eh.
bool PlainDosText(std::string_view text) {
  for (char ch : text) {
    auto code = static_cast<unsigned char>(ch);
    if (code < 0x21 || code > 0x7E || ch == '"') return false;
  }
  return true;
}

}  // namespace

bool MakeDosboxConfig(const SettingsRecord& record, const GameMount& mount, std::string& config, std::string& refusal) {
  refusal.clear();
  bool fm = record.fmPresent != SettingsNo;
  bool effects = record.fxEnabled != SettingsNo;
  // With the effects off, port, IRQ and DMA are neither checked nor written, so odd values left
  // there do not stop the game.
  if (effects) CheckSoundCard(record, refusal);
  if (!Mountable(mount.folder)) refusal += "DOSBox cannot mount the folder " + mount.folder + ".\n";
  if (mount.letter < 'A' || mount.letter > 'Z' || !PlainDosText(mount.directory)) {
    refusal += "DOSBox cannot reach the game directory " + mount.directory + ".\n";
  }
  // On refusal config keeps whatever the caller had in it.
  if (!refusal.empty()) return false;

  config = "# Written by hopping-hero-play from the settings in SHAPES.BIN.\n";
  config += "[sblaster]\n";
  if (effects) {
    config += "sbtype=sb16\n";
    // Hex gives "220h" and the h is cut off; the ports that pass the check all have three digits.
    config += "sbbase=" + Hex(static_cast<uint16_t>(record.fxPort)).substr(0, 3) + "\n";
    config += "irq=" + std::to_string(record.fxIrq) + "\n";
    config += "dma=" + std::to_string(record.fxDma) + "\n";
    config += "hdma=5\n";
  } else {
    config += "sbtype=none\n";
  }
  // HEROCFG's probe looks for a YM3812; without a card only an explicit
  // mode keeps the chip, "auto" would drop it.
  config += fm ? "oplmode=opl2\n" : "oplmode=none\n";
  config += "\n[autoexec]\n";
  config += "@echo off\n";
  config += std::string("mount ") + mount.letter + " \"" + mount.folder + "\"\n";
  // The drive must be current before cd, which does not switch drives by itself. exit is reached
  // once HH.EXE returns, and closes DOSBox.
  config += std::string(1, mount.letter) + ":\n";
  config += "cd " + mount.directory + "\n";
  config += "HH.EXE\n";
  config += "exit\n";
  return true;
}
