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
#include "platform/base/settings.h"
#include "platform/files/dos_drives.h"
#include "setup/settings.h"
#include "tools/hopping-hero-play/dosbox_config.h"
#include "tools/launch/launch.h"
#include "tools/launch/options.h"

namespace {

constexpr std::string_view Name = "hopping-hero-play";

// These values share a switch with the letter 'h' in main, so they must stay clear of it.
enum Option { PrintConfig = launch::FirstLongOption, Help, Version };

// The empty last entry marks the end of the table for the option parser.
constexpr option Options[] = {
    {"print-config", no_argument, nullptr, PrintConfig},
    {"help", no_argument, nullptr, Help},
    {"version", no_argument, nullptr, Version},
    {},
};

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

// An executable dosbox in an absolute folder of PATH, into *dosbox; false
// when there is none. Relative entries are passed over: they would lead
// into the game folder, whose files are no programs to trust.
bool FindDosbox(std::string* dosbox) {
  std::string_view rest = Settings().search_path;
  while (true) {
    size_t colon = rest.find(':');
    // At the last entry colon is npos, and substr then takes all that remains. With PATH
    // "bin::/usr/bin", "bin" and the empty entry are skipped and only /usr/bin/dosbox is tried.
    std::string folder(rest.substr(0, colon));
    if (!folder.empty() && folder[0] == '/') {
      std::string candidate = folder + "/dosbox";
      struct stat st;
      // The test for a regular file is needed because a directory named dosbox can pass the X_OK
      // check as well.
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
        *dosbox = candidate;
        return true;
      }
    }
    if (colon == std::string_view::npos) return false;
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
  // A file shorter than count is no failure: three bytes read for a count of four give true with
  // got at 3, so callers must look at got. A negative length makes got negative, and the read is
  // then skipped and reported as failed.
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
  // The buffer is full size and starts zeroed, so decoding a short file reads zeros past its end.
  // The length is tested afterwards, which means record is overwritten even when the result is
  // false.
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
  // The literal is split because E is a hex digit: written in one piece, the escape would run on
  // as \x7fE.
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

// Works from the current directory, so the game folder must have been entered before.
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

bool WriteConfig(const std::string& path, const std::string& config, std::string* err) {
  FILE* file = fopen(path.c_str(), "w");
  bool written = file && fwrite(config.data(), 1, config.size(), file) == config.size();
  // errno is kept before fclose can change it, so the first error is the one reported.
  int error = errno;
  // fwrite may only have filled the buffer, so a full disk can show up as late as fclose; its
  // failure therefore counts as a failed write.
  if (file && fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) *err = "cannot write " + path + ": " + strerror(error);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the uses of Settings() for the search path and the temporary folder.
  LoadSettings();
  bool print_config = false;
  std::string refused;
  for (int option; (option = launch::NextOption(argc, argv, "h", Options, &refused)) != -1;) {
    switch (option) {
      case 'h':
      case Help:
        return launch::PrintText(Usage);
      case Version:
        return launch::PrintVersion(Name);
      case PrintConfig:
        print_config = true;
        break;
      default:
        return launch::RefuseArgument(Name, "unexpected", refused);
    }
  }
  // One folder at most; the second operand is the one named in the complaint.
  if (argc - optind > 1) return launch::RefuseArgument(Name, "unexpected", argv[optind + 1]);
  const char* folder = optind < argc ? argv[optind] : nullptr;
  std::string note, err;
  // What follows finds SHAPES.BIN, HH.EXE and the drive through the current directory, so nothing
  // of it may move above this call.
  if (!launch::EnterGameFolder(folder, &note, &err)) {
    launch::Complain(Name, err);
    return 1;
  }
  if (!note.empty()) launch::Complain(Name, note);

  SettingsRecord record;
  // The second check runs only if the first succeeds, so the user gets one complaint and not two.
  if (!ReadRecord(record) || !GameIsDosProgram()) return 1;
  std::string config, refusal;
  if (!MakeDosboxConfig(record, PlaceOfGame(), config, refusal)) {
    // The lines of the refusal each end in a line break, which puts this closing sentence on a
    // line of its own.
    launch::Complain(Name, refusal + "Nothing was started; change the settings with hopping-hero-setup.");
    return 1;
  }
  // Printing comes before the search for DOSBox, so it works where DOSBox is not installed and
  // leaves no temporary folder behind.
  if (print_config) return launch::PrintText(config);

  std::string dosbox;
  if (!FindDosbox(&dosbox)) {
    launch::Complain(Name, NoDosbox);
    return 1;
  }
  std::string scratch = Settings().temp_folder + "/hopping-hero-play.XXXXXX";
  // mkdtemp writes the chosen name over the XXXXXX in place, so scratch holds the real path from
  // here on. The folder is new and open to this user only.
  if (!mkdtemp(scratch.data())) {
    launch::Complain(Name, std::string("cannot make a folder for DOSBox's configuration: ") + strerror(errno));
    return 1;
  }
  std::string conf = scratch + "/dosbox.conf";
  // Stays 1 when the configuration cannot be written and DOSBox is not started.
  int status = 1;
  if (WriteConfig(conf, config, &err)) {
    status = launch::RunChild(Name, dosbox, {"-conf", conf});
  } else {
    launch::Complain(Name, err);
  }
  // Runs after a failed write too, since part of the file may exist. The file has to go first:
  // rmdir removes only an empty folder.
  unlink(conf.c_str());
  rmdir(scratch.c_str());
  return status;
}
