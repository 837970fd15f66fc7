// The window host under a private X server: keys sent as real X key events,
// and at every key wait the window's pixels compared with screen_png's
// picture of the script console's screen at the same wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/program/trace_reader.h"
#include "platform/vga_window/vga_screen.h"
#include "tests/support/scenario.h"
#include "tests/support/spawn.h"
#include "tests/support/wait_for.h"
#include "tests/vga_window/x_display.h"
#include "tools/screen_png/png_write.h"

namespace {

constexpr int WaitMs = 10000;

struct Step {
  const char* xkeys;  // xdotool key names
  std::string bytes;  // the same key for the script console
};

const std::string Enter = "\r";
const std::string Esc = "\x1b";

xtest::Display* display = nullptr;

class WindowHost : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    delete display;
    display = nullptr;
  }
  void SetUp() override {
    std::string missing;
    if (!xtest::ToolsPresent(missing)) GTEST_SKIP() << "not installed: " << missing << " (./dev installs them)";
    if (!display) {
      display = new xtest::Display;
      std::string reason;
      ASSERT_TRUE(display->Start(reason)) << reason;
    }
  }
};

std::vector<std::string> TraceLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int CountEvents(const std::string& path, const std::string& event) {
  int n = 0;
  for (const std::string& line : TraceLines(path)) n += line.rfind("{\"event\":\"" + event + "\"", 0) == 0;
  return n;
}

// The key events of a trace, in order, as text.
std::vector<std::string> KeyCodes(const std::string& path) {
  std::vector<std::string> keys;
  for (const std::string& line : TraceLines(path)) {
    if (line.rfind("{\"event\":\"key\"", 0) == 0) keys.push_back(line);
  }
  return keys;
}

// Waits until the trace has count events of the kind.
bool AwaitEvents(const std::string& path, const std::string& event, int count) {
  return scenario::WaitFor([&] { return CountEvents(path, event) >= count; }, std::chrono::milliseconds(WaitMs),
                           std::chrono::milliseconds(5));
}

// A program in the window, with its own trace, on the shared server or on
// another (on); with on nullptr, on no server of ours and without looking
// for its window.
struct WindowProgram {
  spawn::Process process;
  unsigned long window = 0;
  std::string trace;

  WindowProgram(const std::string& program, const std::string& cwd, const std::string& trace_path,
                const std::vector<std::pair<std::string, std::string>>& env, xtest::Display* on = display)
      : trace(trace_path) {
    spawn::Options options = {.program = program,
                              .cwd = cwd,
                              .clean = true,
                              // A sanitizer build's options reach the program, its leak check
                              // without the system libraries' own.
                              .keep = {"ASAN_OPTIONS", "UBSAN_OPTIONS"},
                              .set = {{"PATH", "/usr/bin:/bin"},
                                      {"DISPLAY", on ? on->Name() : ""},
                                      {"HERO_CONSOLE", "window"},
                                      {"HERO_SOUND", "off"},
                                      {"HERO_REALTIME", "0"},
                                      {"HERO_TRACE", trace},
                                      {"LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS ":print_suppressions=0"}},
                              .in = spawn::Null(),
                              .err = spawn::OnFile(trace_path + ".stderr")};
    options.set.insert(options.set.end(), env.begin(), env.end());
    process = spawn::Spawn(options);
    if (process.started() && on) window = on->WindowOf(process.pid, WaitMs);
  }
  // What the program said on standard error (a sanitizer's report among it).
  std::string Err() const {
    std::ifstream in(trace + ".stderr");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The exit code, once it ended; -1 when it did not end in time.
  int Wait() {
    bool ended = scenario::WaitFor([&] { return process.TryWait(); }, std::chrono::milliseconds(WaitMs),
                                   std::chrono::milliseconds(5));
    return ended ? process.ExitCode() : -1;
  }
};

// screen_png's picture of screen `which` of a trace.
std::vector<uint8_t> ToolPicture(const std::string& trace, const std::string& which, bool cursor_on,
                                 const std::string& out) {
  std::string command =
      std::string(SCREEN_PNG_BINARY) + (cursor_on ? "" : " --cursor-off") + " " + trace + " " + which + " " + out;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out, std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string reason;
  EXPECT_TRUE(DecodePng(png, rgb, width, height, reason)) << out << ": " << reason;
  EXPECT_EQ(width, VgaWidth);
  EXPECT_EQ(height, VgaHeight);
  return rgb;
}

// "" when the pictures are equal; else where and how they first differ.
std::string PictureDifference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual) {
  if (expected.size() != actual.size()) return "sizes differ";
  long differing = 0;
  size_t first = 0;
  for (size_t i = 0; i < expected.size(); i += 3) {
    if (expected[i] != actual[i] || expected[i + 1] != actual[i + 1] || expected[i + 2] != actual[i + 2]) {
      if (differing++ == 0) first = i / 3;
    }
  }
  if (differing == 0) return "";
  int x = static_cast<int>(first % VgaWidth), y = static_cast<int>(first / VgaWidth);
  char text[200];
  std::snprintf(text, sizeof text,
                "%ld pixels differ, the first at (%d,%d) in cell column %d row %d: %02X%02X%02X, not %02X%02X%02X",
                differing, x, y, x / VgaCellWidth + 1, y / VgaCellHeight + 1, actual[first * 3], actual[first * 3 + 1],
                actual[first * 3 + 2], expected[first * 3], expected[first * 3 + 1], expected[first * 3 + 2]);
  return text;
}

// The window shows screen `which` of the script console's trace, in either
// phase of the cursor's blink: "" when it does, else the difference.
std::string WindowShows(const WindowProgram& run, const std::string& script_trace, const std::string& which,
                        const std::string& scratch) {
  std::vector<uint8_t> shot;
  int width = 0, height = 0;
  if (!display->Grab(run.window, shot, width, height)) return "the window has gone";
  if (width != VgaWidth || height != VgaHeight)
    return "the window is " + std::to_string(width) + "x" + std::to_string(height);
  std::string on = PictureDifference(ToolPicture(script_trace, which, true, scratch), shot);
  if (on.empty()) return "";
  std::string off = PictureDifference(ToolPicture(script_trace, which, false, scratch), shot);
  return off.empty() ? "" : "cursor shown: " + on + "; cursor hidden: " + off;
}

struct Session {
  const char* name;
  const char* program;  // in the demo kit
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<Step> steps;
};

// A fresh copy of the demo kit's folder and drive C for each run.
struct Place {
  scenario::TempDir dir;
  std::string kit;
  std::vector<std::pair<std::string, std::string>> env;
  explicit Place(const Session& s) : kit(dir.Sub("kit")), env(s.env) {
    std::string copy = "cp -r " + std::string(DEMO_DIR) + "/. " + kit;
    EXPECT_EQ(std::system(copy.c_str()), 0);
    env.push_back({"HERO_DRIVE_C", dir.Sub("c")});
  }
};

const Session Sessions[] = {
    {"default installation", "INSTALL", {}, {{"Return", Enter}, {"Return", Enter}, {"Return", Enter}, {"space", " "}}},
    // With no window manager to make it full screen the window stays
    // 720x400, and so does the picture in it.
    {"full screen asked for with no window manager",
     "INSTALL",
     {},
     {{"alt+Return Return", Enter}, {"Return", Enter}, {"Return", Enter}, {"space", " "}}},
    {"HEROCFG without the FM chip",
     "HEROCFG.EXE",
     {{"HERO_FM", "absent"}},
     {{"Return", Enter},
      {"Up", scenario::Ext(72)},
      {"Escape", Esc},
      {"Return", Enter},
      {"Return", Enter},
      {"F1", scenario::Ext(59)},
      {"Return", Enter}}},
    {"HEROCFG with the FM chip",
     "HEROCFG.EXE",
     {},
     {{"space", " "},
      {"Return", Enter},
      {"Return", Enter},
      {"space", " "},
      {"space", " "},
      {"Return", Enter},
      {"Down", scenario::Ext(80)},
      {"Return", Enter},
      {"Return", Enter},
      {"Return", Enter}}},
};

TEST_F(WindowHost, ShowsTheScriptConsolesScreenAtEveryKeyWait) {
  for (const Session& session : Sessions) {
    SCOPED_TRACE(session.name);
    Place script_place(session);
    std::string keys;
    for (const Step& step : session.steps) keys += step.bytes;
    std::string script_trace = script_place.dir.path + "/script.jsonl";
    auto env = script_place.env;
    env.push_back({"HERO_TRACE", script_trace});
    scenario::Run script = scenario::RunProgram({.program = script_place.kit + "/" + session.program,
                                                 .keys = keys,
                                                 .cwd = script_place.kit,
                                                 .env = env,
                                                 .traced = false});

    Place window_place(session);
    WindowProgram run(window_place.kit + "/" + session.program, window_place.kit,
                      window_place.dir.path + "/window.jsonl", window_place.env);
    ASSERT_NE(run.window, 0u) << "no window came up";
    std::string scratch = window_place.dir.path + "/expected.png";
    int reads = 0;
    for (const Step& step : session.steps) {
      ASSERT_TRUE(AwaitEvents(run.trace, "read", reads + 1)) << "no key wait " << reads + 1;
      std::string which = "read:" + std::to_string(reads + 1);
      EXPECT_EQ(WindowShows(run, script_trace, which, scratch), "") << "at " << which << ", before " << step.xkeys;
      ASSERT_TRUE(display->Keys(run.window, step.xkeys));
      reads += step.bytes[0] == 0 ? 2 : 1;
    }
    ASSERT_TRUE(AwaitEvents(run.trace, "exit", 1)) << "the program did not end";
    EXPECT_EQ(WindowShows(run, script_trace, "exit", scratch), "") << "at the end";
    EXPECT_EQ(KeyCodes(run.trace), KeyCodes(script_trace)) << "the codes GetKey returned";
    // The last screen stays until a key is pressed, and the title says so.
    std::string title = std::string(session.program) + " - ended: press a key or close the window";
    EXPECT_TRUE(scenario::WaitFor([&] { return display->Title(run.window) == title; },
                                  std::chrono::milliseconds(WaitMs), std::chrono::milliseconds(5)))
        << "the title is \"" << display->Title(run.window) << "\"";
    ASSERT_TRUE(display->Keys(run.window, "space"));
    EXPECT_EQ(run.Wait(), script.exitCode) << run.Err();
  }
}

bool ShowsBreak(const std::string& trace) {
  for (const std::string& line : TraceLines(trace)) {
    TracedScreen screen;
    if (line.rfind("{\"event\":\"exit\"", 0) != 0 || !ParseTracedScreen(line, screen)) continue;
    for (const auto& row : screen.cells) {
      for (int column = 0; column + 1 < ScreenColumns; ++column) {
        if (row[column].ch == '^' && row[column + 1].ch == 'C') return true;
      }
    }
  }
  return false;
}

TEST_F(WindowHost, CtrlBreakAndClosingTheWindowEndWith255) {
  struct Case {
    const char* name;
    const char* xkeys;  // nullptr: the window is closed
  };
  const Case cases[] = {{"Ctrl+Pause", "ctrl+Pause"}, {"Ctrl+C", "ctrl+c"}, {"window closed", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session = {c.name, "INSTALL", {}, {}};
    Place place(session);
    WindowProgram run(place.kit + "/INSTALL", place.kit, place.dir.path + "/window.jsonl", place.env);
    ASSERT_NE(run.window, 0u);
    ASSERT_TRUE(AwaitEvents(run.trace, "read", 1));
    if (c.xkeys) {
      ASSERT_TRUE(display->Keys(run.window, c.xkeys));
      ASSERT_TRUE(AwaitEvents(run.trace, "exit", 1));
      EXPECT_EQ(WindowShows(run, run.trace, "exit", place.dir.path + "/expected.png"), "");
      ASSERT_TRUE(display->Keys(run.window, "Escape"));
    } else {
      display->AskToClose(run.window);
    }
    EXPECT_EQ(run.Wait(), 255) << run.Err();
    EXPECT_TRUE(ShowsBreak(run.trace)) << "no ^C on the last screen";
    EXPECT_EQ(CountEvents(run.trace, "break"), 1);
  }
}

TEST_F(WindowHost, BlinkAndCursorChangeHalfABlinkPeriodApart) {
  scenario::TempDir dir;
  std::string trace = dir.path + "/probe.jsonl";
  WindowProgram run(BLINK_PROBE_BINARY, dir.path, trace, {});
  ASSERT_NE(run.window, 0u);
  ASSERT_TRUE(AwaitEvents(trace, "read", 1));
  // Four pictures of the one screen: text and cursor each on or off.
  std::vector<uint8_t> expected[2][2];
  for (int text = 0; text < 2; ++text) {
    for (int cursor = 0; cursor < 2; ++cursor) {
      std::string command = std::string(SCREEN_PNG_BINARY) + (cursor ? "" : " --cursor-off") +
                            (text ? "" : " --blink-off") + " " + trace + " read:1 " + dir.path + "/p.png";
      ASSERT_EQ(std::system(command.c_str()), 0);
      std::ifstream in(dir.path + "/p.png", std::ios::binary);
      std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      int w, h;
      std::string reason;
      ASSERT_TRUE(DecodePng(png, expected[text][cursor], w, h, reason)) << reason;
    }
  }
  ASSERT_NE(PictureDifference(expected[0][1], expected[1][1]), "") << "the probe shows no blinking text";
  // Which of the four phases the window shows now.
  auto phase = [&](int& text, int& cursor) {
    std::vector<uint8_t> shot;
    int w, h;
    if (!display->Grab(run.window, shot, w, h)) return false;
    for (text = 0; text < 2; ++text)
      for (cursor = 0; cursor < 2; ++cursor)
        if (PictureDifference(expected[text][cursor], shot).empty()) return true;
    return false;
  };
  // Half the text's blink period (16 frames at 70 Hz) is a whole period of
  // the cursor's: the text flips, the cursor is as it was. A shot that
  // lands on a change is taken again.
  constexpr int HalfTextPeriodMs = 228;
  bool proven = false;
  for (int attempt = 0; attempt < 5 && !proven; ++attempt) {
    int text1 = 0, cursor1 = 0, text2 = 0, cursor2 = 0;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(phase(text1, cursor1)) << "the window shows none of the four phases";
    std::this_thread::sleep_until(start + std::chrono::milliseconds(HalfTextPeriodMs));
    ASSERT_TRUE(phase(text2, cursor2)) << "the window shows none of the four phases";
    proven = text1 != text2 && cursor1 == cursor2;
    // A quarter of the text's period later the cursor has flipped as well.
    if (proven) {
      int text3 = 0, cursor3 = 0;
      std::this_thread::sleep_until(start + std::chrono::milliseconds(HalfTextPeriodMs + HalfTextPeriodMs / 2));
      ASSERT_TRUE(phase(text3, cursor3));
      proven = cursor3 != cursor2;
    }
  }
  EXPECT_TRUE(proven) << "no two shots half a blink period apart showed the text's blink and the cursor's";
  ASSERT_TRUE(display->Keys(run.window, "Return"));
  ASSERT_TRUE(AwaitEvents(trace, "exit", 1));
  ASSERT_TRUE(display->Keys(run.window, "Return"));
  EXPECT_EQ(run.Wait(), 0) << run.Err();
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The last line of the trace, when it is the exit event with code.
bool EndsWithExit(const std::string& trace, int code) {
  std::vector<std::string> lines = TraceLines(trace);
  std::string start = "{\"event\":\"exit\",\"code\":" + std::to_string(code) + ",";
  return !lines.empty() && lines.back().rfind(start, 0) == 0;
}

TEST_F(WindowHost, LosingTheXServerEndsTheProgramWithItsExitEventAndDirectory) {
  xtest::Display doomed;
  std::string reason;
  ASSERT_TRUE(doomed.Start(reason)) << reason;
  Session session = {"lost", "INSTALL", {}, {}};
  Place place(session);
  std::string cwd_file = place.dir.path + "/cwd";
  auto env = place.env;
  env.push_back({"HERO_CWD_FILE", cwd_file});
  WindowProgram run(place.kit + "/INSTALL", place.kit, place.dir.path + "/window.jsonl", env, &doomed);
  ASSERT_NE(run.window, 0u);
  ASSERT_TRUE(AwaitEvents(run.trace, "read", 1));
  doomed.Lose();
  EXPECT_EQ(run.Wait(), 1) << run.Err();
  EXPECT_TRUE(EndsWithExit(run.trace, 1)) << "no exit event with code 1 at the end of the trace";
  EXPECT_EQ(ReadWhole(cwd_file), place.kit + "\n") << "HERO_CWD_FILE";
  EXPECT_NE(run.Err().find("display is gone"), std::string::npos) << run.Err();
}

// A display number no server of this machine has.
std::string UnservedDisplay() {
  for (int number = 9000;; ++number) {
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    if (access(socket.c_str(), F_OK) != 0 && access(lock.c_str(), F_OK) != 0) return ":" + std::to_string(number);
  }
}

TEST_F(WindowHost, OnlyTheUserChoosesAVideoDriverThatShowsNothing) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    bool refused;
  };
  const Case cases[] = {
      {"DISPLAY names no server", {{"DISPLAY", UnservedDisplay()}}, true},
      {"SDL_VIDEODRIVER=offscreen", {{"SDL_VIDEODRIVER", "offscreen"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session = {c.name, "INSTALL", c.env, {}};
    Place place(session);
    WindowProgram run(place.kit + "/INSTALL", place.kit, place.dir.path + "/window.jsonl", place.env, nullptr);
    ASSERT_TRUE(run.process.started());
    if (c.refused) {
      EXPECT_EQ(run.Wait(), 1) << run.Err();
      EXPECT_NE(run.Err().find("cannot open a window"), std::string::npos) << run.Err();
      EXPECT_EQ(CountEvents(run.trace, "read"), 0);
    } else {
      ASSERT_TRUE(AwaitEvents(run.trace, "read", 1)) << run.Err();
      run.process.Signal(SIGTERM);
      EXPECT_EQ(run.Wait(), 128 + SIGTERM) << run.Err();
    }
  }
}

}  // namespace
