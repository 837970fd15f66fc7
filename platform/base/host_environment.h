// The settings a run takes from its environment, each read in one place
// with one meaning. Values a setting does not know leave its default.
#pragma once
#include <string>

enum class ConsoleChoice { Auto, Terminal, Script, Window };  // HERO_CONSOLE
enum class TimeChoice { HostDefault, Real, Virtual };         // HERO_REALTIME
enum class FmChoice { Emulated, Absent, Hardware };           // HERO_FM

constexpr int DriveLetterCount = 26;

struct HostEnvironment {
  // "terminal", "script", "window"; otherwise the terminal when both ends
  // are one, else the script console.
  ConsoleChoice console = ConsoleChoice::Auto;
  std::string trace_path;     // HERO_TRACE: the JSON Lines trace, none when empty
  std::string cwd_file;       // HERO_CWD_FILE: where the final directory goes, none when empty
  std::string writes_file;    // HERO_WRITES_FILE: where each folder made and file written is noted, none when empty
  bool outcome_exit = false;  // HERO_OUTCOME_EXIT=1: the outcome becomes the exit code
  // "1" real, "0" virtual; otherwise the host's own: virtual in the script
  // console, real in the terminal and the window.
  TimeChoice time = TimeChoice::HostDefault;
  // HERO_SCREEN_ATTR, two hex digits: the script console's first attribute.
  int screen_attribute = 0x07;
  // HERO_CURSOR "column,row", both from 1; 0,0 when not given or malformed
  // (the host checks it against its screen).
  int cursor_column = 0;
  int cursor_row = 0;
  FmChoice fm = FmChoice::Emulated;  // HERO_FM "absent", "hardware" (any case); otherwise emulated
  bool sound = true;                 // HERO_SOUND=off silences the speaker
  // HERO_DRIVE_A .. HERO_DRIVE_Z: the host folder of each letter, as given.
  std::string drive_folders[DriveLetterCount];
  std::string demo_folder;  // HERO_DEMO_DIR: the kit of a build tree
  // HERO_MENU_ENTRY: the desktop menu entry this runs under (its name),
  // empty outside one. The entry shows what the command tells afterwards.
  std::string menu_entry;

  std::string term;                  // TERM, empty when unset
  bool true_colour = false;          // COLORTERM truecolor or 24bit
  int escape_delay_ms = 50;          // ESCDELAY, 0 to 5000, as curses reads it
  bool display_named = false;        // DISPLAY or WAYLAND_DISPLAY non-empty, or SDL_VIDEODRIVER set
  bool video_driver_chosen = false;  // SDL_VIDEODRIVER set, even empty: the user picked SDL's driver
  // ${XDG_DATA_HOME:-$HOME/.local/share}, absolute or empty.
  std::string data_home;
  std::string temp_folder = "/tmp";  // TMPDIR when non-empty
  std::string search_path;           // PATH, empty when unset
  std::string runtime_folder;        // XDG_RUNTIME_DIR, empty when unset
  std::string home;                  // HOME, empty when unset
  std::string config_home;           // ${XDG_CONFIG_HOME:-$HOME/.config}, absolute or empty
  std::string dosbox;                // DOSBOX: the emulator the play command runs, empty when unset
};

// Reads the settings from environment, a null-terminated array of
// "NAME=value" as environ holds it; the first of a name counts, as for
// getenv.
HostEnvironment ReadHostEnvironment(const char* const* environment);

// This run's settings, read from the process's environment at its start.
const HostEnvironment& HostEnv();

// Reads them again: a program's start, and the test hooks that begin a new
// run in the same process after changing the environment.
void LoadHostEnvironment();
