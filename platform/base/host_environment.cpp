/*
 * Turns environment strings into one HostEnvironment. ReadHostEnvironment looks each name up with
 * Find and passes the value, null when unset, to small parsers; those that fill a field through a
 * reference write it only when the value is well formed, so the struct's default survives a bad
 * one. The result sits in a single static object, which HostEnv fills on first use and
 * LoadHostEnvironment replaces.
 */
#include "platform/base/host_environment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/environment_block.h"

namespace {

constexpr int MaxEscapeDelayMs = 5000;

HostEnvironment current;
bool loaded = false;

// The value of name, or nullptr when it is not set.
const char* Find(const char* const* environment, const char* name) {
  if (environment == nullptr) return nullptr;
  size_t length = std::strlen(name);
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    // The '=' check keeps HERO_FM from matching an entry such as HERO_FMX=1; it stays inside the
    // entry because length characters have already matched.
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') return *entry + length + 1;
  }
  return nullptr;
}

bool Is(const char* value, const char* wanted) { return value != nullptr && std::strcmp(value, wanted) == 0; }

bool NonEmpty(const char* value) { return value != nullptr && *value != '\0'; }

std::string Text(const char* value) { return value != nullptr ? value : ""; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

ConsoleChoice ConsoleOf(const char* value) {
  if (Is(value, "terminal")) return ConsoleChoice::Terminal;
  if (Is(value, "script")) return ConsoleChoice::Script;
  if (Is(value, "window")) return ConsoleChoice::Window;
  return ConsoleChoice::Auto;
}

TimeChoice TimeOf(const char* value) {
  if (Is(value, "1")) return TimeChoice::Real;
  if (Is(value, "0")) return TimeChoice::Virtual;
  return TimeChoice::HostDefault;
}

// wanted in small letters; value in either case.
bool IsAnyCase(const char* value, const char* wanted) {
  if (value == nullptr) return false;
  for (; *value != '\0' && *wanted != '\0'; ++value, ++wanted) {
    char c = *value >= 'A' && *value <= 'Z' ? static_cast<char>(*value - 'A' + 'a') : *value;
    if (c != *wanted) return false;
  }
  // Equal only if both strings ended together: "absen" stops at the last t of "absent" and fails.
  return *value == *wanted;
}

FmChoice FmOf(const char* value) {
  if (IsAnyCase(value, "absent")) return FmChoice::Absent;
  if (IsAnyCase(value, "hardware")) return FmChoice::Hardware;
  return FmChoice::Emulated;
}

void ReadAttribute(const char* value, int& attribute) {
  // Takes exactly two hex digits, the first as the high half: "1F" gives 1 * 16 + 15 = 31.
  if (value == nullptr || std::strlen(value) != 2 || HexDigit(value[0]) < 0 || HexDigit(value[1]) < 0) return;
  attribute = HexDigit(value[0]) * 16 + HexDigit(value[1]);
}

void ReadCursor(const char* value, int& column, int& row) {
  int c = 0, r = 0;
  char extra = 0;
  // The %c catches trailing text: "10,5" converts two items and passes, while "10,5x" converts
  // three and "10" one, and both are refused before column or row changes.
  if (value == nullptr || std::sscanf(value, "%d,%d%c", &c, &r, &extra) != 2 || c < 1 || r < 1) return;
  column = c;
  row = r;
}

void ReadEscapeDelay(const char* value, int& delay_ms) {
  // An empty value has to stop here: strtol would return 0 with end at the terminator, and the
  // check below would accept that as a delay of 0.
  if (!NonEmpty(value)) return;
  char* end = nullptr;
  long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > MaxEscapeDelayMs) return;
  delay_ms = static_cast<int>(ms);
}

// The XDG base directory rule: a relative XDG_DATA_HOME is ignored.
std::string DataHome(const char* xdg_data_home, const char* home) {
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') return xdg_data_home;
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share";
  return "";
}

}  // namespace

HostEnvironment ReadHostEnvironment(const char* const* environment) {
  auto get = [environment](const char* name) { return Find(environment, name); };
  HostEnvironment s;
  s.console = ConsoleOf(get("HERO_CONSOLE"));
  s.trace_path = Text(get("HERO_TRACE"));
  s.cwd_file = Text(get("HERO_CWD_FILE"));
  s.writes_file = Text(get("HERO_WRITES_FILE"));
  s.outcome_exit = Is(get("HERO_OUTCOME_EXIT"), "1");
  s.time = TimeOf(get("HERO_REALTIME"));
  ReadAttribute(get("HERO_SCREEN_ATTR"), s.screen_attribute);
  ReadCursor(get("HERO_CURSOR"), s.cursor_column, s.cursor_row);
  s.fm = FmOf(get("HERO_FM"));
  s.sound = !Is(get("HERO_SOUND"), "off");
  for (int i = 0; i < DriveLetterCount; ++i) {
    char name[] = "HERO_DRIVE_?";
    // The array is 13 bytes with its terminator, so index 11 is the question mark; i = 2 makes the
    // name HERO_DRIVE_C.
    name[sizeof name - 2] = static_cast<char>('A' + i);
    s.drive_folders[i] = Text(get(name));
  }
  s.demo_folder = Text(get("HERO_DEMO_DIR"));
  s.menu_entry = Text(get("HERO_MENU_ENTRY"));

  s.term = Text(get("TERM"));
  s.true_colour = Is(get("COLORTERM"), "truecolor") || Is(get("COLORTERM"), "24bit");
  ReadEscapeDelay(get("ESCDELAY"), s.escape_delay_ms);
  s.video_driver_chosen = get("SDL_VIDEODRIVER") != nullptr;
  s.display_named = s.video_driver_chosen || NonEmpty(get("DISPLAY")) || NonEmpty(get("WAYLAND_DISPLAY"));
  s.data_home = DataHome(get("XDG_DATA_HOME"), get("HOME"));
  if (const char* tmp = get("TMPDIR"); NonEmpty(tmp)) s.temp_folder = tmp;
  s.search_path = Text(get("PATH"));
  s.runtime_folder = Text(get("XDG_RUNTIME_DIR"));
  s.home = Text(get("HOME"));
  const char* config = get("XDG_CONFIG_HOME");
  // A relative value is passed over for HOME, as in DataHome; without an absolute HOME either,
  // config_home stays empty.
  if (config != nullptr && config[0] == '/') {
    s.config_home = config;
  } else if (!s.home.empty() && s.home[0] == '/') {
    s.config_home = s.home + "/.config";
  }
  s.dosbox = Text(get("DOSBOX"));
  return s;
}

const HostEnvironment& HostEnv() {
  if (!loaded) LoadHostEnvironment();
  return current;
}

void LoadHostEnvironment() {
  // Assigns into the same object, so references obtained earlier from HostEnv see the new values;
  // pointers into its strings must not be kept across this call.
  current = ReadHostEnvironment(ProcessEnvironment());
  loaded = true;
}
