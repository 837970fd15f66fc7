// The settings as read from an environment: each one's default, the values
// it knows, and the odd ones that leave the default.
#include "platform/base/host_environment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Feeds small made-up environments to ReadHostEnvironment and checks the settings that come back.
// Each row of the table goes through Read, which closes the list of entries as the reader expects
// it, and the row's own predicate then judges the result. Rows share no state, so their order is
// free and a new one can stand anywhere. The last test calls ReadHostEnvironment directly, because
// Read always hands over an array, even for a row without entries.
HostEnvironment Read(std::vector<const char*> environment) {
  // No count is passed along, so the null pointer marks the end, as in environ. For {} the array
  // becomes a single null: an environment that exists but is empty. The parameter is a copy, so
  // the const rows of the table stay as written.
  environment.push_back(nullptr);
  // The pointer is good only during this call, as the array goes away on return. The entries
  // themselves are string literals and outlive it.
  return ReadHostEnvironment(environment.data());
}

// One row: the entries to read, the condition the result must meet and the text shown when it does
// not. A row names only the fields it is about, so a wrong value in another field goes unnoticed
// there.
struct Case {
  std::vector<const char*> environment;
  // A predicate rather than an expected value, since the fields differ in type and some rows check
  // two or three at once. The generic lambdas' auto& becomes const HostEnvironment& here, so a row
  // can't change what it checks.
  std::function<bool(const HostEnvironment&)> holds;
  const char* what;
};

// A refused value has to give the same result as an unset one, so those rows expect the default
// again: ESCDELAY=5000 is taken as 5000, while 5001 gives 50 and is not cut down to the limit.
TEST(Settings, EachSettingItsDefaultAndItsValues) {
  // Grouped by setting, mostly with the empty environment first to pin the default. Refusal is of
  // the whole value: HERO_SCREEN_ATTR=1F0 gives 0x07, not 0x1F from its first two digits, and
  // HERO_CURSOR=0,3 clears the row along with the column, so 0,0 stands for no position. Drive
  // letters index from A, which puts Z at 25. An empty value differs by name: DISPLAY= and TMPDIR=
  // count as unset, but SDL_VIDEODRIVER= counts as given.
  const Case cases[] = {
      {{}, [](auto& s) { return s.console == ConsoleChoice::Auto; }, "console: auto"},
      {{"HERO_CONSOLE=script"}, [](auto& s) { return s.console == ConsoleChoice::Script; }, "console: script"},
      {{"HERO_CONSOLE=window"}, [](auto& s) { return s.console == ConsoleChoice::Window; }, "console: window"},
      {{"HERO_CONSOLE=terminal"}, [](auto& s) { return s.console == ConsoleChoice::Terminal; }, "console: terminal"},
      {{"HERO_CONSOLE=Script"}, [](auto& s) { return s.console == ConsoleChoice::Auto; }, "console: case counts"},
      {{"HERO_CONSOLE="}, [](auto& s) { return s.console == ConsoleChoice::Auto; }, "console: empty"},

      {{}, [](auto& s) { return s.trace_path.empty() && s.cwd_file.empty(); }, "trace, cwd file: none"},
      {{"HERO_TRACE=/t/a b.jsonl"}, [](auto& s) { return s.trace_path == "/t/a b.jsonl"; }, "trace: as given"},
      {{"HERO_CWD_FILE=rel/cwd"}, [](auto& s) { return s.cwd_file == "rel/cwd"; }, "cwd file: relative kept"},
      {{"HERO_CWD_FILE=a=b"}, [](auto& s) { return s.cwd_file == "a=b"; }, "cwd file: '=' in the value"},

      {{}, [](auto& s) { return !s.outcome_exit; }, "outcome exit: off"},
      {{"HERO_OUTCOME_EXIT=1"}, [](auto& s) { return s.outcome_exit; }, "outcome exit: 1"},
      {{"HERO_OUTCOME_EXIT=yes"}, [](auto& s) { return !s.outcome_exit; }, "outcome exit: yes is no 1"},
      {{"HERO_OUTCOME_EXIT=1 "}, [](auto& s) { return !s.outcome_exit; }, "outcome exit: trailing space"},

      {{}, [](auto& s) { return s.time == TimeChoice::HostDefault; }, "time: the host's"},
      {{"HERO_REALTIME=1"}, [](auto& s) { return s.time == TimeChoice::Real; }, "time: 1 real"},
      {{"HERO_REALTIME=0"}, [](auto& s) { return s.time == TimeChoice::Virtual; }, "time: 0 virtual"},
      {{"HERO_REALTIME=true"}, [](auto& s) { return s.time == TimeChoice::HostDefault; }, "time: true unknown"},
      {{"HERO_REALTIME=01"}, [](auto& s) { return s.time == TimeChoice::HostDefault; }, "time: 01 unknown"},

      {{}, [](auto& s) { return s.screen_attribute == 0x07; }, "attribute: 07"},
      {{"HERO_SCREEN_ATTR=cE"}, [](auto& s) { return s.screen_attribute == 0xCE; }, "attribute: any case"},
      {{"HERO_SCREEN_ATTR=1"}, [](auto& s) { return s.screen_attribute == 0x07; }, "attribute: one digit"},
      {{"HERO_SCREEN_ATTR=1F0"}, [](auto& s) { return s.screen_attribute == 0x07; }, "attribute: three digits"},
      {{"HERO_SCREEN_ATTR=G0"}, [](auto& s) { return s.screen_attribute == 0x07; }, "attribute: no hex"},

      {{}, [](auto& s) { return s.cursor_column == 0 && s.cursor_row == 0; }, "cursor: not given"},
      {{"HERO_CURSOR=80,25"}, [](auto& s) { return s.cursor_column == 80 && s.cursor_row == 25; }, "cursor: 80,25"},
      {{"HERO_CURSOR=5,3x"}, [](auto& s) { return s.cursor_column == 0 && s.cursor_row == 0; }, "cursor: trailing"},
      {{"HERO_CURSOR=0,3"}, [](auto& s) { return s.cursor_column == 0 && s.cursor_row == 0; }, "cursor: column 0"},
      {{"HERO_CURSOR=5"}, [](auto& s) { return s.cursor_column == 0 && s.cursor_row == 0; }, "cursor: no row"},

      {{}, [](auto& s) { return s.fm == FmChoice::Emulated; }, "fm: emulated"},
      {{"HERO_FM=ABSENT"}, [](auto& s) { return s.fm == FmChoice::Absent; }, "fm: absent in any case"},
      {{"HERO_FM=hardware"}, [](auto& s) { return s.fm == FmChoice::Hardware; }, "fm: hardware"},
      {{"HERO_FM=opl3"}, [](auto& s) { return s.fm == FmChoice::Emulated; }, "fm: unknown"},

      {{}, [](auto& s) { return s.sound; }, "sound: on"},
      {{"HERO_SOUND=off"}, [](auto& s) { return !s.sound; }, "sound: off"},
      {{"HERO_SOUND=OFF"}, [](auto& s) { return s.sound; }, "sound: OFF is no off"},

      {{"HERO_DRIVE_A=/a", "HERO_DRIVE_Z=z"},
       [](auto& s) { return s.drive_folders[0] == "/a" && s.drive_folders[25] == "z" && s.drive_folders[2].empty(); },
       "drives: A and Z, C unset"},
      {{"HERO_DRIVE_c=/c", "HERO_DRIVE_CC=/cc"},
       [](auto& s) { return s.drive_folders[2].empty(); },
       "drives: only the exact names"},
      {{"HERO_DEMO_DIR=/kit"}, [](auto& s) { return s.demo_folder == "/kit"; }, "demo folder"},

      {{}, [](auto& s) { return s.term.empty() && !s.true_colour; }, "term: unset"},
      {{"TERM=xterm-256color", "COLORTERM=truecolor"},
       [](auto& s) { return s.term == "xterm-256color" && s.true_colour; },
       "term, truecolor"},
      {{"COLORTERM=24bit"}, [](auto& s) { return s.true_colour; }, "colorterm: 24bit"},
      {{"COLORTERM=yes"}, [](auto& s) { return !s.true_colour; }, "colorterm: unknown"},

      {{}, [](auto& s) { return s.escape_delay_ms == 50; }, "escdelay: 50"},
      {{"ESCDELAY=0"}, [](auto& s) { return s.escape_delay_ms == 0; }, "escdelay: 0"},
      {{"ESCDELAY=5000"}, [](auto& s) { return s.escape_delay_ms == 5000; }, "escdelay: the most"},
      {{"ESCDELAY=5001"}, [](auto& s) { return s.escape_delay_ms == 50; }, "escdelay: too long"},
      {{"ESCDELAY=-1"}, [](auto& s) { return s.escape_delay_ms == 50; }, "escdelay: negative"},
      {{"ESCDELAY=25ms"}, [](auto& s) { return s.escape_delay_ms == 50; }, "escdelay: with a unit"},

      {{}, [](auto& s) { return !s.display_named; }, "display: none"},
      {{"DISPLAY="}, [](auto& s) { return !s.display_named; }, "display: empty"},
      {{"DISPLAY=:0"}, [](auto& s) { return s.display_named; }, "display: X"},
      {{"WAYLAND_DISPLAY=wayland-0"}, [](auto& s) { return s.display_named; }, "display: Wayland"},
      {{"SDL_VIDEODRIVER="}, [](auto& s) { return s.display_named; }, "display: SDL's driver, even empty"},
      {{"DISPLAY=:0"}, [](auto& s) { return !s.video_driver_chosen; }, "video driver: SDL's choice"},
      {{"SDL_VIDEODRIVER="}, [](auto& s) { return s.video_driver_chosen; }, "video driver: the user's, even empty"},

      {{}, [](auto& s) { return s.data_home.empty(); }, "data home: no HOME"},
      {{"HOME=/h"}, [](auto& s) { return s.data_home == "/h/.local/share"; }, "data home: below HOME"},
      {{"HOME=/h", "XDG_DATA_HOME=/x"}, [](auto& s) { return s.data_home == "/x"; }, "data home: XDG's"},
      {{"HOME=/h", "XDG_DATA_HOME=x"},
       [](auto& s) { return s.data_home == "/h/.local/share"; },
       "data home: a relative XDG_DATA_HOME is ignored"},
      {{"HOME=h"}, [](auto& s) { return s.data_home.empty(); }, "data home: a relative HOME"},

      {{}, [](auto& s) { return s.temp_folder == "/tmp" && s.search_path.empty(); }, "tmp, path: defaults"},
      {{"TMPDIR="}, [](auto& s) { return s.temp_folder == "/tmp"; }, "tmp: empty"},
      {{"TMPDIR=/var/t", "PATH=/bin:."},
       [](auto& s) { return s.temp_folder == "/var/t" && s.search_path == "/bin:."; },
       "tmp, path: given"},

      {{"HERO_SOUND=on", "HERO_SOUND=off"}, [](auto& s) { return s.sound; }, "the first of a name counts"},
      {{"HERO_SOUND", "HERO_SOUNDX=off", "=off"}, [](auto& s) { return s.sound; }, "entries without a value"},
  };
  // EXPECT rather than ASSERT, so one failing row does not hide the ones after it. The predicate
  // yields only true or false, which leaves the row's text as the only hint to which setting went
  // wrong.
  for (const Case& c : cases) EXPECT_TRUE(c.holds(Read(c.environment))) << c.what;
}

// A null pointer in place of the array is a different input from an array holding only the
// terminator, which the {} rows cover. The reader has to notice it before looking at the first
// entry.
TEST(Settings, NoEnvironmentAtAllGivesTheDefaults) {
  HostEnvironment none = ReadHostEnvironment(nullptr);
  // Three fields of different kinds stand for the rest: a choice, a number and a path. Their
  // values repeat the defaults in the table above, so a changed default must be changed in both
  // tests.
  EXPECT_EQ(none.console, ConsoleChoice::Auto);
  EXPECT_EQ(none.escape_delay_ms, 50);
  EXPECT_EQ(none.temp_folder, "/tmp");
}

}  // namespace
