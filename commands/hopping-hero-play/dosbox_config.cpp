#include "commands/hopping-hero-play/dosbox_config.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <span>
#include <string_view>

#include "commands/launch/launch.h"
#include "commands/launch/shown_text.h"
#include "setup/setup_choices.h"

namespace {

// What DOSBox 0.74's Sound Blaster gives of HEROCFG's choices, a column
// beside each list; any other value it would silently replace with its
// default.
constexpr bool PortEmulated[] = {false, true, false, true, false, true};  // 220h, 240h, 260h
constexpr bool IrqEmulated[] = {false, true, true, true, true};           // all but IRQ 2
constexpr bool DmaEmulated[] = {true, true, true};
static_assert(std::size(PortEmulated) == std::size(PortChoices));
static_assert(std::size(IrqEmulated) == std::size(IrqChoices));
static_assert(std::size(DmaEmulated) == std::size(DmaChoices));

// One of the card's settings, and how a refusal names it.
struct CardSetting {
  std::span<const Choice> choices;
  std::span<const bool> emulated;
  std::string_view cannot;  // followed by the choice's label
  std::string_view kind;    // what SHAPES.BIN holds none of
  bool hex;                 // a value HEROCFG never offers is shown in hex
};

constexpr CardSetting Port = {PortChoices, PortEmulated, "DOSBox cannot put a sound card at port ", "port", true};
constexpr CardSetting Irq = {IrqChoices, IrqEmulated, "DOSBox cannot give a sound card ", "IRQ", false};
constexpr CardSetting Dma = {DmaChoices, DmaEmulated, "DOSBox cannot give a sound card ", "DMA channel", false};

std::string Hex(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%Xh", static_cast<unsigned>(value));
  return text;
}

// "A, B or C" of the choices DOSBox gives.
std::string EmulatedLabels(const CardSetting& setting) {
  std::string labels;
  size_t left = std::count(setting.emulated.begin(), setting.emulated.end(), true);
  for (size_t i = 0; i < setting.choices.size(); ++i) {
    if (!setting.emulated[i]) continue;
    labels += setting.choices[i].label;
    --left;
    if (left > 1) labels += ", ";
    if (left == 1) labels += " or ";
  }
  return labels;
}

void CheckSetting(const CardSetting& setting, int16_t value, std::string& refusal) {
  int index = FindChoice(setting.choices, value);
  if (index >= 0 && setting.emulated[index]) return;
  auto shown = static_cast<uint16_t>(value);
  if (index >= 0) {
    refusal += std::string(setting.cannot) + std::string(setting.choices[index].label);
  } else {
    refusal += "SHAPES.BIN holds no " + std::string(setting.kind) + " HEROCFG offers (" +
               (setting.hex ? Hex(shown) : std::to_string(shown)) + ")";
  }
  refusal += "; choose " + EmulatedLabels(setting) + ".\n";
}

void CheckSoundCard(const SettingsRecord& record, std::string& refusal) {
  CheckSetting(Port, record.fxPort, refusal);
  CheckSetting(Irq, record.fxIrq, refusal);
  CheckSetting(Dma, record.fxDma, refusal);
}

bool PlainDosText(std::string_view text) {
  for (char ch : text) {
    auto code = static_cast<unsigned char>(ch);
    if (code < 0x21 || code > 0x7E || ch == '"') return false;
  }
  return true;
}

// DOS keeps a current directory of at most 64 characters, "\" included.
constexpr size_t MaxDosDirectory = 64;

// The autoexec is a batch file: "%" starts a variable there, "%%" is one "%".
std::string BatchText(std::string_view text) {
  std::string out;
  for (char ch : text) {
    out += ch;
    if (ch == '%') out += '%';
  }
  return out;
}

// Why a record HEROCFG never saves is one, when the card's checks found
// nothing to say.
void CheckSaveable(const SettingsRecord& record, std::string& refusal) {
  if (!refusal.empty() || IsHerocfgRecord(record)) return;
  if (FindChoice(LanguageChoices, record.language) < 0) {
    refusal += "SHAPES.BIN holds no language HEROCFG offers (" + std::to_string(record.language) + ").\n";
  } else if (FindChoice(SoundCardStates, record.fmPresent) < 0) {
    refusal += "SHAPES.BIN holds no FM chip state HEROCFG saves (" + std::to_string(record.fmPresent) + ").\n";
  } else if (FindChoice(SoundFxChoices, record.fxEnabled) < 0) {
    refusal += "SHAPES.BIN holds no sound effects state HEROCFG saves (" + std::to_string(record.fxEnabled) + ").\n";
  } else if (record.fmPresent == SettingsNo) {
    refusal += "SHAPES.BIN holds sound effects settings without an FM chip, which HEROCFG never saves.\n";
  } else {
    refusal += "SHAPES.BIN holds a sound card HEROCFG never saves (port, IRQ and DMA chosen only in part).\n";
  }
}

}  // namespace

bool DosboxCanMount(std::string_view folder) {
  if (!launch::IsAbsolutePath(std::string(folder))) return false;
  for (char ch : folder) {
    if (ch == '"' || ch == '>' || ch == '<' || ch == '|' || static_cast<unsigned char>(ch) < 0x20) return false;
  }
  return true;
}

bool DosboxEmulates(const SettingsRecord& record, std::string* refusal) {
  refusal->clear();
  if (record.fxEnabled != SettingsNo && record.fmPresent != SettingsNo) CheckSoundCard(record, *refusal);
  CheckSaveable(record, *refusal);
  return refusal->empty();
}

bool MakeDosboxConfig(const SettingsRecord& record, const GameMount& mount, std::string* out, std::string* err) {
  std::string& refusal = *err;
  refusal.clear();
  bool fm = record.fmPresent != SettingsNo;
  bool effects = record.fxEnabled != SettingsNo;
  DosboxEmulates(record, &refusal);
  if (!DosboxCanMount(mount.folder)) refusal += "DOSBox cannot mount the folder " + ShownText(mount.folder) + ".\n";
  if (mount.letter == 'Z') {
    refusal += "The game is on drive Z:, which DOSBox keeps for its own programs; install it on another drive.\n";
  } else if (mount.letter < 'A' || mount.letter > 'Z' || !PlainDosText(mount.directory) ||
             mount.directory.size() > MaxDosDirectory) {
    refusal += "DOSBox cannot reach the game directory " + ShownText(mount.directory) + ".\n";
  }
  if (!refusal.empty()) return false;

  std::string& config = *out;
  config = "# Written by hopping-hero-play from the settings in SHAPES.BIN.\n";
  config += "[sblaster]\n";
  if (effects) {
    config += "sbtype=sb16\n";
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
  // Quiet: DOSBox's banner and the mount's words are gone before the game.
  config += std::string("mount ") + mount.letter + " \"" + BatchText(mount.folder) + "\" > nul\n";
  config += std::string(1, mount.letter) + ":\n";
  config += "cd " + BatchText(mount.directory) + "\n";
  config += "cls\n";
  config += "HH.EXE\n";
  config += "exit\n";
  return true;
}
