// hopping-hero-play: starts the installed game under DOSBox with the
// emulated hardware its SHAPES.BIN names, on the same drive letter and in
// the same directory as under DOS, and ends DOSBox when the game ends.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands/hopping-hero-play/dosbox_choice.h"
#include "commands/hopping-hero-play/dosbox_config.h"
#include "commands/hopping-hero-play/game_place.h"
#include "commands/hopping-hero-play/saved_settings.h"
#include "commands/launch/launch.h"
#include "commands/launch/options.h"
#include "commands/launch/places_file.h"
#include "commands/launch/shown_text.h"
#include "platform/base/host_environment.h"
#include "platform/files/dos_drives.h"

namespace {

constexpr std::string_view Name = "hopping-hero-play";

enum Option { PrintConfig = launch::FirstLongOption, Dosbox, Help, Version };

constexpr option Options[] = {
    {"print-config", no_argument, nullptr, PrintConfig},
    {"dosbox", required_argument, nullptr, Dosbox},
    {"help", no_argument, nullptr, Help},
    {"version", no_argument, nullptr, Version},
    {},
};

constexpr std::string_view Usage =
    "Usage: hopping-hero-play [--print-config] [--dosbox PROGRAM] [GAME-FOLDER] [-- DOSBOX-ARGUMENT...]\n"
    "Starts the game HH.EXE under DOSBox with the sound hardware HEROCFG saved in\n"
    "SHAPES.BIN: the FM chip when one answered, and with the sound effects on a\n"
    "Sound Blaster at the saved port, IRQ and DMA channel. The drive that holds\n"
    "the game is mounted as the same DOS letter. DOSBox ends with the game.\n"
    "GAME-FOLDER defaults to the current directory when it holds SHAPES.BIN,\n"
    "otherwise to C:\\HERO, where INSTALL puts the game by default. Your own\n"
    "DOSBox configuration is read first; only its [sblaster] and [autoexec] are\n"
    "replaced. Arguments after -- go to DOSBox as they are.\n"
    "\n"
    "  --print-config     print the DOSBox configuration instead of starting it\n"
    "  --dosbox PROGRAM   the emulator to run (default: $DOSBOX, else dosbox on PATH)\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "See hopping-hero-play(6).\n";

constexpr std::string_view NoDisplay =
    "there is no display for DOSBox's window: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
    "Play on the desktop, or over ssh -X; on a text console, name a video driver DOSBox's\n"
    "SDL can use there, for example: SDL_VIDEODRIVER=fbcon hopping-hero-play";

// A text of this command's own on its lines; the names in it have gone
// through ShownText where it was put together.
void TellLines(std::string_view text) { launch::ComplainLines(Name, launch::LinesOfShownText(text)); }

int NeedsProgram() {
  launch::Complain(
      Name, "--dosbox needs the program to run as DOSBox: --dosbox PROGRAM; try '" + std::string(Name) + " --help'");
  return 2;
}

bool ReadRecord(SettingsRecord& record) {
  switch (ReadSavedSettings(&record)) {
    case SavedSettings::Unreadable:
      launch::Complain(Name, "this is no game folder: SHAPES.BIN cannot be read here");
      return false;
    case SavedSettings::NoneYet:
      launch::Complain(Name, launch::FromMenu()
                                 ? "SHAPES.BIN holds no settings yet: open Hopping Hero Setup from the menu first"
                                 : "SHAPES.BIN holds no settings yet: run hopping-hero-setup here first");
      return false;
    case SavedSettings::Read:
      break;
  }
  return true;
}

// Whether a program's first bytes are a program of the host (ELF, or a
// Windows PE behind its DOS stub) rather than a DOS one.
bool IsHostProgram(const uint8_t* start, int32_t got) {
  if (got >= 4 && std::memcmp(start,
                              "\x7f"
                              "ELF",
                              4) == 0)
    return true;
  if (got < 0x40 || start[0] != 'M' || start[1] != 'Z') return false;
  uint32_t pe = start[0x3C] | start[0x3D] << 8 | start[0x3E] << 16 | static_cast<uint32_t>(start[0x3F]) << 24;
  return pe + 4 <= static_cast<uint32_t>(got) && std::memcmp(start + pe, "PE\0\0", 4) == 0;
}

// The demo kit's HH.EXE is a program of this system standing in for the
// game; DOSBox would run its bytes as DOS code.
bool GameIsDosProgram(const std::string& start_folder, bool print_config) {
  uint8_t start[1024] = {};
  int32_t got = 0;
  if (!ReadFileStart("HH.EXE", start, sizeof start, &got)) {
    launch::Complain(Name, "the game HH.EXE is not in this folder");
    return false;
  }
  if (IsHostProgram(start, got) && !print_config) {
    std::string game = launch::CurrentFolder();
    std::string run = launch::RunHereCommand("HH.EXE");
    std::string command = game == start_folder ? run : launch::EnterFolderCommand(game) + " && " + run;
    launch::Complain(Name, std::string("HH.EXE here is the demo kit's stand-in for the game, a ") +
                               launch::SystemName() +
                               " program, not a DOS one; run it directly to see the saved "
                               "settings" +
                               (launch::FromMenu() ? ", in a terminal: " : ": ") + command);
    return false;
  }
  return true;
}

GameMount PlaceOfGame() {
  GameMount mount;
  if (!dos::CurrentPlace(mount.letter, mount.folder, mount.directory)) {
    // Not on a drive: the folder itself becomes C:.
    mount.letter = 'C';
    mount.folder = launch::CurrentFolder();
    mount.directory = "\\";
  }
  return mount;
}

// The user's part of what DOSBox is given, empty when there is none; says
// on standard error which file was not read and why, and when the user's
// own [autoexec] is left out.
std::string UsersPart(const DosboxKind& kind) {
  bool guessed = false;
  std::string path = FindUserConfig(kind, &guessed), text, why;
  if (path.empty()) return "";
  if (!ReadUserConfig(path, &text, &why)) {
    if (!why.empty()) {
      launch::Complain(Name, "your DOSBox configuration " + ShownText(path) + " was not read (" + why +
                                 "); DOSBox starts with its own defaults beneath the game's settings");
    }
    return "";
  }
  UserConfig split = SplitUserConfig(text);
  if (split.autoexec_runs) {
    launch::Complain(Name, "the [autoexec] of your DOSBox configuration " + ShownText(path) +
                               " is left out: DOSBox starts the game instead");
  }
  return UserPart(path, guessed, split);
}

// Where the arguments for DOSBox begin: at the first "--" that is no
// value of --dosbox; argc when there is none.
int DosboxArgumentsStart(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") return i;
    bool takes_value = arg.size() >= 3 && arg.find('=') == std::string_view::npos &&
                       std::string_view("--dosbox").substr(0, arg.size()) == arg;
    if (takes_value) ++i;
  }
  return argc;
}

// The run itself: the scratch folder, the configurations, DOSBox.
int RunDosbox(const std::string& dosbox, const SettingsRecord& record, GameMount mount, const DosboxKind& kind,
              const std::string& user, const std::vector<std::string>& extra) {
  Scratch scratch;
  std::string err, config, refusal;
  if (!MakeScratch(mount.folder, &scratch, &err)) {
    TellLines(err);
    return 1;
  }
  mount.folder = scratch.link;
  const std::string names[2] = {"user.conf", "dosbox.conf"};
  std::vector<std::string> args = kind.quiet;
  bool ready = MakeDosboxConfig(record, mount, &config, &refusal);
  if (ready && !user.empty()) {
    ready = WriteScratchFile(scratch, names[0], user, &err);
    args.insert(args.end(), {"-conf", launch::JoinPath(scratch.folder, names[0])});
  }
  ready = ready && WriteScratchFile(scratch, names[1], config, &err);
  args.insert(args.end(), {"-conf", launch::JoinPath(scratch.folder, names[1])});
  args.insert(args.end(), extra.begin(), extra.end());
  int status = 1;
  if (ready) {
    status = launch::RunChild(Name, dosbox, args);
  } else {
    if (err.empty()) {
      launch::ComplainLines(Name, launch::LinesOfShownText(refusal));
    } else {
      TellLines(err);
    }
  }
  RemoveScratch(scratch, names, 2);
  return status;
}

// The refusal's lines, then what to do.
void Refuse(std::string refusal, std::string_view advice) {
  if (!refusal.empty() && refusal.back() != '\n') refusal += '\n';
  launch::ComplainLines(Name, launch::LinesOfShownText(refusal + std::string(advice)));
}

}  // namespace

int main(int argc, char** argv) {
  argv = launch::Utf8Arguments(argc, argv);
  LoadHostEnvironment();
  launch::TakeHomeFromPasswordDatabase();
  int dosbox_start = DosboxArgumentsStart(argc, argv);
  std::vector<std::string> extra(argv + std::min(dosbox_start + 1, argc), argv + argc);
  int option_count = dosbox_start;
  bool print_config = false;
  std::string requested = HostEnv().dosbox, refused;
  for (int option; (option = launch::NextOption(option_count, argv, "h", Options, &refused)) != -1;) {
    switch (option) {
      case 'h':
      case Help:
        return launch::PrintText(Usage);
      case Version:
        return launch::PrintVersion(Name);
      case PrintConfig:
        print_config = true;
        break;
      case Dosbox:
        if (*optarg == '\0') return NeedsProgram();
        requested = optarg;
        break;
      default:
        if (optopt == Dosbox) return NeedsProgram();
        return launch::RefuseArgument(Name, "unexpected", refused);
    }
  }
  if (option_count - optind > 1) return launch::RefuseArgument(Name, "unexpected", argv[optind + 1]);
  const char* folder = optind < option_count ? argv[optind] : nullptr;
  std::string start_folder = launch::CurrentFolder(), note, err;
  launch::UseRememberedPlaces(Name);
  if (!launch::EnterGameFolder(folder, &note, &err)) {
    TellLines(err);
    return 1;
  }
  if (!note.empty()) launch::Complain(Name, note);

  SettingsRecord record;
  if (!ReadRecord(record) || !GameIsDosProgram(start_folder, print_config)) return 1;
  std::string refusal;
  if (!DosboxEmulates(record, &refusal)) {
    // The folder, if named, is no option here: play's "--" is DOSBox's.
    Refuse(refusal, launch::FromMenu()
                        ? "Nothing was started; change the settings: open Hopping Hero Setup from the menu."
                        : "Nothing was started; change the settings with: hopping-hero-setup" +
                              (folder ? " " + launch::ShellWord(folder) : std::string()));
    return 1;
  }
  GameMount place = PlaceOfGame();
  // DOSBox reaches the folder through a link, so only a printed
  // configuration names it; the other refusals come before DOSBox is sought.
  GameMount linked = place;
  linked.folder = launch::SystemRoot();
  std::string config;
  if (!GameReachable(place, &refusal) || !MakeDosboxConfig(record, print_config ? place : linked, &config, &refusal)) {
    Refuse(refusal, "Nothing was started.");
    return 1;
  }

  // A printed configuration needs no DOSBox, but shows the user's part of
  // the one that would run.
  std::string dosbox;
  if (!ChooseDosbox(requested, start_folder, &dosbox, &err)) {
    if (!print_config) {
      TellLines(err);
      return 1;
    }
    dosbox.clear();
  }
  if (!print_config && !launch::HasDisplay()) {
    TellLines(NoDisplay);
    return 1;
  }
  DosboxKind kind = KindOf(dosbox.empty() ? "" : VersionText(dosbox), HostEnv().config_home, HostEnv().home);
  std::string user = UsersPart(kind);
  if (print_config) return launch::PrintText(user.empty() ? config : user + "\n" + config);
  return RunDosbox(dosbox, record, place, kind, user, extra);
}
