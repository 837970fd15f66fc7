// hopping-hero-play: starts the installed game under DOSBox with the
// emulated hardware its SHAPES.BIN names, on the same drive letter and in
// the same directory as under DOS, and ends DOSBox when the game ends.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "kit/files.h"
#include "platform/files/dos_drives.h"
#include "setup/settings.h"
#include "tools/hopping-hero-play/dosbox_config.h"
#include "tools/launch/launch.h"

namespace {

constexpr std::string_view Name = "hopping-hero-play";

constexpr std::string_view Usage =
    "Usage: hopping-hero-play [--print-config] [GAME-FOLDER]\n"
    "Starts the game HH.EXE under DOSBox with the sound hardware HEROCFG saved in\n"
    "SHAPES.BIN: the FM chip when one answered, and with the sound effects on a\n"
    "Sound Blaster at the saved port, IRQ and DMA channel. The drive that holds\n"
    "the game is mounted as the same DOS letter. DOSBox ends with the game.\n"
    "GAME-FOLDER defaults to the current directory when it holds SHAPES.BIN,\n"
    "otherwise to C:\\HERO, where INSTALL puts the game by default.\n"
    "\n"
    "  --print-config  print the DOSBox configuration instead of starting it\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "See hopping-hero-play(6).\n";

constexpr std::string_view NoDosbox =
    "DOSBox is needed to play the game and was not found on PATH.\n"
    "Install it, on Debian or Ubuntu with: sudo apt install dosbox";

// An executable dosbox in an absolute folder of PATH; empty when there is
// none. Relative entries are passed over: they would lead into the game
// folder, whose files are no programs to trust.
std::string FindDosbox() {
  const char* path = getenv("PATH");
  std::string_view rest = path ? path : "";
  while (true) {
    size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    if (!folder.empty() && folder[0] == '/') {
      std::string candidate = folder + "/dosbox";
      struct stat st;
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string_view::npos) return "";
    rest.remove_prefix(colon + 1);
  }
}

// Reads the first bytes of a file of the game directory, found as DOS
// finds it; false when it does not open.
bool ReadStart(std::string_view name, uint8_t* bytes, int32_t count, int32_t& got) {
  FileHandle file = OpenForReading(name);
  if (file == NoFile) {
    TakeIoStatus();
    return false;
  }
  int32_t length = FileLength(file);
  got = length < count ? length : count;
  bool read = got >= 0 && ReadBlock(file, bytes, got);
  CloseFile(file);
  TakeIoStatus();
  return read;
}

bool ReadRecord(SettingsRecord& record) {
  uint8_t bytes[SettingsRecordSize] = {};
  int32_t got = 0;
  if (!ReadStart(DataFileName, bytes, SettingsRecordSize, got)) {
    launch::Complain(Name, "this is no game folder: SHAPES.BIN cannot be read here");
    return false;
  }
  record = GetSettingsRecord(bytes);
  if (got < SettingsRecordSize || record.marker != SettingsMarker) {
    launch::Complain(Name, "SHAPES.BIN holds no settings yet: run hopping-hero-setup here first");
    return false;
  }
  return true;
}

// The demo kit's HH.EXE is a Linux program standing in for the game;
// DOSBox would run its bytes as DOS code.
bool GameIsDosProgram() {
  uint8_t start[4] = {};
  int32_t got = 0;
  if (!ReadStart("HH.EXE", start, 4, got)) {
    launch::Complain(Name, "the game HH.EXE is not in this folder");
    return false;
  }
  if (got == 4 && std::memcmp(start,
                              "\x7f"
                              "ELF",
                              4) == 0) {
    launch::Complain(Name,
                     "HH.EXE here is the demo kit's stand-in for the game, a Linux program, not a "
                     "DOS one; run it directly (./HH.EXE) to see the saved settings");
    return false;
  }
  return true;
}

GameMount PlaceOfGame() {
  GameMount mount;
  if (!dos::CurrentPlace(mount.letter, mount.folder, mount.directory)) {
    // Not on a drive: the folder itself becomes C:.
    char* cwd = getcwd(nullptr, 0);
    mount.letter = 'C';
    mount.folder = cwd ? cwd : "";
    mount.directory = "\\";
    free(cwd);
  }
  return mount;
}

bool WriteConfig(const std::string& path, const std::string& config) {
  FILE* file = fopen(path.c_str(), "w");
  if (!file) return false;
  bool written = fwrite(config.data(), 1, config.size(), file) == config.size();
  return fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder = nullptr;
  bool print_config = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return launch::PrintText(Usage);
    if (arg == "--version") return launch::PrintVersion(Name);
    if (arg == "--print-config") {
      print_config = true;
      continue;
    }
    if ((arg.size() > 1 && arg[0] == '-') || folder) {
      launch::Complain(Name, "unexpected argument '" + std::string(arg) + "'; try 'hopping-hero-play --help'");
      return 2;
    }
    folder = argv[i];
  }
  std::string note;
  if (!launch::EnterGameFolder(Name, folder, note)) return 1;
  if (!note.empty()) launch::Complain(Name, note);

  SettingsRecord record;
  if (!ReadRecord(record) || !GameIsDosProgram()) return 1;
  std::string config, refusal;
  if (!MakeDosboxConfig(record, PlaceOfGame(), config, refusal)) {
    launch::Complain(Name, refusal + "Nothing was started; change the settings with hopping-hero-setup.");
    return 1;
  }
  if (print_config) return launch::PrintText(config);

  std::string dosbox = FindDosbox();
  if (dosbox.empty()) {
    launch::Complain(Name, NoDosbox);
    return 1;
  }
  const char* tmp = getenv("TMPDIR");
  std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/hopping-hero-play.XXXXXX";
  if (!mkdtemp(scratch.data())) {
    launch::Complain(Name, std::string("cannot make a folder for DOSBox's configuration: ") + strerror(errno));
    return 1;
  }
  std::string conf = scratch + "/dosbox.conf";
  int status = 1;
  if (WriteConfig(conf, config)) {
    status = launch::RunChild(Name, dosbox, {"-conf", conf});
  } else {
    launch::Complain(Name, "cannot write " + conf);
  }
  unlink(conf.c_str());
  rmdir(scratch.c_str());
  return status;
}
