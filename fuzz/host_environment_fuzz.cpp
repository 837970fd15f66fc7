// The settings under any environment: every choice is one its type names,
// every number lies in its range (an attribute of two hex digits, a
// cursor of both coordinates from 1 or none, an escape delay of 0 to 5000
// ms), the folders that must be absolute are or are empty, the temporary
// folder is never empty, and a name given twice counts as first given.
//
// Input: entries apart by NUL bytes. An entry whose first byte is below
// 0x20 is a name the settings know, picked by that byte, with the rest as
// its value; any other is taken as it stands, "NAME=value" or not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/host_environment.h"

namespace {

const char* const Names[] = {"HERO_CONSOLE",
                             "HERO_TRACE",
                             "HERO_CWD_FILE",
                             "HERO_OUTCOME_EXIT",
                             "HERO_REALTIME",
                             "HERO_SCREEN_ATTR",
                             "HERO_CURSOR",
                             "HERO_FM",
                             "HERO_SOUND",
                             "HERO_DRIVE_C",
                             "HERO_DRIVE_Z",
                             "HERO_DEMO_DIR",
                             "TERM",
                             "COLORTERM",
                             "ESCDELAY",
                             "DISPLAY",
                             "WAYLAND_DISPLAY",
                             "SDL_VIDEODRIVER",
                             "XDG_DATA_HOME",
                             "TMPDIR",
                             "PATH",
                             "XDG_RUNTIME_DIR",
                             "HOME",
                             "XDG_CONFIG_HOME",
                             "DOSBOX",
                             "HERO_DRIVE_A"};
constexpr size_t NameCount = sizeof Names / sizeof Names[0];

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "settings: %s\n", what);
  std::abort();
}

// The first value of name, as getenv would find it; empty when unset.
std::string First(const std::vector<std::string>& entries, const std::string& name) {
  for (const std::string& entry : entries) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
      return entry.substr(name.size() + 1);
  }
  return "";
}

bool AbsoluteOrEmpty(const std::string& folder) { return folder.empty() || folder[0] == '/'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> entries;
  size_t at = 0;
  while (at < size) {
    const char* start = reinterpret_cast<const char*>(data) + at;
    size_t length = strnlen(start, size - at);
    std::string entry(start, length);
    if (!entry.empty() && static_cast<uint8_t>(entry[0]) < 0x20)
      entry = std::string(Names[static_cast<uint8_t>(entry[0]) % NameCount]) + "=" + entry.substr(1);
    entries.push_back(entry);
    at += length + 1;
  }
  std::vector<const char*> environment;
  for (const std::string& entry : entries) environment.push_back(entry.c_str());
  environment.push_back(nullptr);

  HostEnvironment s = ReadHostEnvironment(environment.data());
  if (s.console != ConsoleChoice::Auto && s.console != ConsoleChoice::Terminal && s.console != ConsoleChoice::Script &&
      s.console != ConsoleChoice::Window)
    Fault("a console of no kind");
  if (s.time != TimeChoice::HostDefault && s.time != TimeChoice::Real && s.time != TimeChoice::Virtual)
    Fault("a time of no kind");
  if (s.fm != FmChoice::Emulated && s.fm != FmChoice::Absent && s.fm != FmChoice::Hardware) Fault("an FM of no kind");
  if (s.screen_attribute < 0 || s.screen_attribute > 0xFF) Fault("an attribute past two hex digits");
  bool no_cursor = s.cursor_column == 0 && s.cursor_row == 0;
  if (!no_cursor && (s.cursor_column < 1 || s.cursor_row < 1)) Fault("a cursor off the screen's first row or column");
  if (s.escape_delay_ms < 0 || s.escape_delay_ms > 5000) Fault("an escape delay out of its range");
  if (!AbsoluteOrEmpty(s.data_home) || !AbsoluteOrEmpty(s.config_home)) Fault("a relative home for data or settings");
  if (s.temp_folder.empty()) Fault("no temporary folder");

  if (s.term != First(entries, "TERM") || s.home != First(entries, "HOME") || s.search_path != First(entries, "PATH") ||
      s.dosbox != First(entries, "DOSBOX") || s.trace_path != First(entries, "HERO_TRACE") ||
      s.drive_folders[2] != First(entries, "HERO_DRIVE_C") || s.drive_folders[25] != First(entries, "HERO_DRIVE_Z"))
    Fault("a setting that is not the first of its name");
  std::string attribute = First(entries, "HERO_SCREEN_ATTR");
  if (attribute.size() == 2 && std::strtol(attribute.c_str(), nullptr, 16) != s.screen_attribute &&
      attribute.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
    Fault("an attribute that is not its hex digits");

  HostEnvironment none = ReadHostEnvironment(nullptr);
  if (none.screen_attribute != 0x07 || none.escape_delay_ms != 50 || none.temp_folder != "/tmp")
    Fault("defaults lost with no environment");
  return 0;
}
