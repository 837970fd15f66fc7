// The terminal renderer on the frames of complete default sessions: the
// bytes it produces, what they are made of, and how long a frame takes.
// The frames come from script-console runs with HERO_TRACE, the same
// screens the terminal host presents; the sequences are xterm-256color's
// on an 80x25 terminal, as in terminal_bench.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "bench/process.h"
#include "bench/trace_frames.h"
#include "kit/screen.h"
#include "platform/terminal/screen_writes.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_render.h"

namespace fs = std::filesystem;

namespace {

// Scratch folder of this run: MakeTraces sets it, TraceOf puts the traces in it, and main removes
// it at the end.
fs::path work;
// Filled once by MakeTraces, before the benchmarks are registered. The registered benchmarks hold
// pointers to these vectors, so they must stay in place and unchanged while the benchmarks run.
std::vector<Frame> install_frames, herocfg_frames;

// Does not return, so callers go on without a check of their own after a failed step.
void Fail(const std::string& what) {
  std::fprintf(stderr, "render_bench: %s\n", what.c_str());
  std::exit(1);
}

// Runs one session to its end with all its keys supplied in advance, then reads back the screens
// it traced. The result holds at least one frame, which BM_RenderProgressLine relies on when it
// takes the last one.
std::vector<Frame> TraceOf(const std::string& name, const std::string& binary, const std::string& cwd,
                           std::vector<std::pair<std::string, std::string>> env, const std::string& keys) {
  std::string trace = (work / (name + ".jsonl")).string();
  env.emplace_back("HERO_CONSOLE", "script");
  env.emplace_back("HERO_TRACE", trace);
  int input[2];
  // Close-on-exec keeps the child from inheriting the writing end by accident; if it held one, it
  // would never see the end of its input.
  if (pipe2(input, O_CLOEXEC) != 0) Fail("pipe");
  Child child = StartProgram({name, binary, cwd, env, keys}, input[0]);
  close(input[0]);
  // The few keys fit into the pipe's buffer, so this write does not wait for the child to read
  // them.
  if (write(input[1], keys.data(), keys.size()) < 0) Fail("typing");
  close(input[1]);
  // The trace is read only after the child has exited, when nothing more can be added to it.
  if (child.process.Wait() != 0) Fail(name + " did not complete");
  std::vector<Frame> frames = ReadFrames(trace);
  if (frames.empty()) Fail("no frames from " + name);
  return frames;
}

void MakeTraces() {
  const char* base = std::getenv("HERO_BENCH_DIR");
  fs::path parent = base && *base ? fs::path(base) : fs::temp_directory_path();
  fs::create_directories(parent);
  // mkdtemp replaces the six X in place, which is why it is given the string's own writable buffer
  // and the result is taken from pattern.
  std::string pattern = (parent / "render.XXXXXX").string();
  if (!mkdtemp(pattern.data())) Fail("mkdtemp");
  work = pattern;
  fs::create_directories(work / "c");
  fs::create_directories(work / "cfg");
  fs::copy_file(fs::path(DEMO_DIR) / "SHAPES.BIN", work / "cfg" / "SHAPES.BIN");
  install_frames = TraceOf("INSTALL", std::string(DEMO_DIR) + "/INSTALL", DEMO_DIR,
                           {{"HERO_DRIVE_C", (work / "c").string()}}, "\r\r\r ");
  herocfg_frames =
      TraceOf("HEROCFG", std::string(DEMO_DIR) + "/HEROCFG.EXE", (work / "cfg").string(), {}, "\r\r\r\r\r\r");
}

// Lays a frame into the screen model as the console would have written it.
void Load(const Frame& frame, TextScreen& screen, ScreenWrites& writes) {
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      TextCell cell = {frame.ch[row][column], frame.attribute[row][column]};
      TextCell& held = screen.cells[row][column];
      // Only cells that differ from the held screen are marked, and marks already set are left
      // alone. RenderSession depends on that: it marks all cells beforehand, and the first Load
      // must not take those marks away.
      if (held.ch != cell.ch || held.attribute != cell.attribute) writes.written[row][column] = true;
      held = cell;
    }
  }
  screen.cursorColumn = frame.cursor_column;
  screen.cursorRow = frame.cursor_row;
  // A frame records no scrolling, so a scrolled screen reaches the renderer simply as many changed
  // cells.
  writes.scrolledRows = 0;
}

// All figures are bytes, not numbers of sequences: a colour change of seven bytes adds 7 to
// colours.
struct Breakdown {
  long total = 0, glyphs = 0, colours = 0, moves = 0, erases = 0, repeats = 0, cursor_shows = 0, other = 0;
};

// The renderer as on the terminal measured by terminal_bench: xterm-256color, 80x25.
TerminalRenderer XtermRenderer() {
  TerminalCaps caps;
  // The capabilities come from the machine's terminfo database by name, not from the terminal the
  // benchmark was started in, so the bytes do not depend on where it runs.
  if (LoadTerminalCaps("xterm-256color", caps) != TermStatus::Found) Fail("no terminfo entry for xterm-256color");
  TerminalRenderer renderer(ColourMode::Standard16, caps);
  renderer.SetSize(ScreenColumns, ScreenRows);
  return renderer;
}

// What the renderer's bytes are spent on.
void Classify(const std::string& out, Breakdown& b) {
  b.total += static_cast<long>(out.size());
  for (size_t i = 0; i < out.size();) {
    if (out[i] == '\r') {
      ++b.moves;
      ++i;
      continue;
    }
    if (out[i] != '\x1b') {
      ++b.glyphs;
      ++i;
      continue;
    }
    // Skips ESC and '[' and runs to the first byte from '@' to '~', which ends a sequence;
    // parameters such as digits and ';' lie below that range. For "\x1b[1;31m" at i = 0, j stops
    // at 6 and the length is 7.
    size_t j = i + 2;
    while (j < out.size() && !(out[j] >= '@' && out[j] <= '~')) ++j;
    long length = static_cast<long>(j - i + 1);
    // Zero stands for a sequence cut off by the end of the output. It has to be tested before
    // strchr, which would find a zero byte at the end of its list and count the rest as a cursor
    // move.
    char final = j < out.size() ? out[j] : 0;
    if (final == 'm') {
      b.colours += length;
    } else if (final && std::strchr("HCDABGd", final)) {
      b.moves += length;
    } else if (final == 'X' || final == 'K' || final == 'J') {
      b.erases += length;
    } else if (final == 'b') {
      b.repeats += length;
    } else if (out[i + 2] == '?') {
      // Reached only by final bytes not matched above, such as the 'l' of "\x1b[?25l", which hides
      // the cursor; the '?' marks a private mode.
      b.cursor_shows += length;
    } else {
      b.other += length;
    }
    i = j + 1;
  }
}

// Every frame of a session through one renderer, as the terminal host
// does from its start; the cells at start are the model's blank 07, as
// the terminal host lays them, all of them written by the first frame.
Breakdown RenderSession(const std::vector<Frame>& frames) {
  static TextScreen screen;
  static ScreenWrites writes;
  // The two models are static and keep their contents between calls, so each session has to clear
  // them before it lays its start screen.
  std::memset(&screen, 0, sizeof screen);
  std::memset(&writes, 0, sizeof writes);
  for (auto& row : screen.cells)
    for (TextCell& cell : row) cell = {' ', 0x07};
  for (auto& row : writes.written)
    for (bool& written : row) written = true;
  TerminalRenderer renderer = XtermRenderer();
  Breakdown b;
  std::string out;
  for (const Frame& frame : frames) {
    Load(frame, screen, writes);
    out.clear();
    renderer.Render(screen, writes, out);
    Classify(out, b);
  }
  return b;
}

// The frames of a session one after the other through the renderer, timed
// per frame; the renderer starts again with the session.
void BM_RenderSession(benchmark::State& state, const std::vector<Frame>* frames) {
  // Separate from the statics of the same names in RenderSession, so the byte count and the timing
  // do not disturb each other's screen.
  static TextScreen screen;
  static ScreenWrites writes;
  TerminalRenderer renderer = XtermRenderer();
  std::string out;
  out.reserve(1 << 16);
  size_t next = 0;
  for (auto _ : state) {
    // After the last frame the session starts over with a new renderer and cleared models. With 40
    // frames that happens before iteration 41, and the clock is stopped meanwhile so that loading
    // the terminal's capabilities is not charged to a frame.
    if (next == frames->size()) {
      state.PauseTiming();
      renderer = XtermRenderer();
      std::memset(&screen, 0, sizeof screen);
      std::memset(&writes, 0, sizeof writes);
      next = 0;
      state.ResumeTiming();
    }
    // Load is inside the timed part, so the figure per frame includes comparing the whole screen
    // as well as rendering it.
    Load((*frames)[next++], screen, writes);
    out.clear();
    renderer.Render(screen, writes, out);
    // Keeps the compiler from treating the output as unused and dropping the work that made it.
    benchmark::DoNotOptimize(out.data());
  }
}

// A typical small frame: the copier's progress line moving on by one figure.
void BM_RenderProgressLine(benchmark::State& state) {
  static TextScreen screen;
  static ScreenWrites writes;
  TerminalRenderer renderer = XtermRenderer();
  std::string out;
  out.reserve(4096);
  // The session's last screen is rendered once before the clock starts, so the iterations pay only
  // for the figure that changes on it.
  Load(install_frames.back(), screen, writes);
  renderer.Render(screen, writes, out);
  int percent = 0;
  for (auto _ : state) {
    char text[8];
    // Counts from 0% to 99% and round again; the longest text, "99%", is three characters and fits
    // the buffer with room to spare.
    std::snprintf(text, sizeof text, "%d%%", percent++ % 100);
    for (int i = 0; text[i]; ++i) {
      screen.cells[13][18 + i] = {static_cast<uint8_t>(text[i]), 0x1F};
      // The cells are stored directly, without Load, so they have to be marked as written here.
      writes.written[13][18 + i] = true;
    }
    out.clear();
    renderer.Render(screen, writes, out);
    benchmark::DoNotOptimize(out.data());
  }
}

// A whole-screen change: every cell rewritten with another character.
void BM_RenderFullScreen(benchmark::State& state) {
  static TextScreen screen;
  static ScreenWrites writes;
  TerminalRenderer renderer = XtermRenderer();
  std::string out;
  out.reserve(1 << 16);
  uint8_t ch = 'A';
  for (auto _ : state) {
    for (int row = 0; row < ScreenRows; ++row) {
      for (int column = 0; column < ScreenColumns; ++column) {
        // The low four bits of the attribute follow the column, from 0x10 at column 0 to 0x1F at
        // column 15 and back to 0x10 at 16. Neighbouring cells therefore never share an attribute,
        // which leaves the renderer no run of one colour to use.
        screen.cells[row][column] = {ch, static_cast<uint8_t>(0x10 + (column & 15))};
        writes.written[row][column] = true;
      }
    }
    // The letter changes with each iteration, so no cell can equal what the previous frame left
    // there.
    ch = ch == 'Z' ? 'A' : static_cast<uint8_t>(ch + 1);
    out.clear();
    renderer.Render(screen, writes, out);
    benchmark::DoNotOptimize(out.data());
  }
}

std::string Describe(const Breakdown& b) {
  auto share = [&](long part) {
    // Shares are rounded to whole per cent and the other bytes are not listed, so the printed
    // figures need not add up to 100.
    return Format("%.0f", 100.0 * static_cast<double>(part) / static_cast<double>(b.total));
  };
  return std::to_string(b.total) + " bytes: glyphs " + share(b.glyphs) + " %, colours " + share(b.colours) +
         " %, cursor moves " + share(b.moves) + " %, erases " + share(b.erases) + " %, repeats " + share(b.repeats) +
         " %, cursor hide/show " + share(b.cursor_shows) + " %";
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come first: the benchmarks registered below read the frames it collects.
  MakeTraces();
  benchmark::RegisterBenchmark("BM_RenderSession/INSTALL", BM_RenderSession, &install_frames)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_RenderSession/HEROCFG", BM_RenderSession, &herocfg_frames)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_RenderProgressLine", BM_RenderProgressLine)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_RenderFullScreen", BM_RenderFullScreen)->Unit(benchmark::kMicrosecond);
  RunGoogleBenchmarks(argc, argv);
  for (const auto& [name, frames] : {std::pair{"INSTALL", &install_frames}, std::pair{"HEROCFG", &herocfg_frames}}) {
    // A separate untimed pass counts the bytes, so the classifying does not weigh on the measured
    // times.
    Breakdown b = RenderSession(*frames);
    // The name must match the one registered above. Without a result for it the line is still
    // printed, only without its timing; otherwise nanoseconds become microseconds, 12340 giving
    // 12.3.
    const BenchmarkResult* r = FindResult(std::string("BM_RenderSession/") + name);
    std::string timing = r ? ", " + Format("%.1f", r->real_ns / 1000.0) + " µs per frame on average" : "";
    PrintInfo("3",
              std::string("Renderer alone on the ") + name + " session's " + std::to_string(frames->size()) +
                  " frames (in-process, no terminal)",
              Describe(b) + timing);
  }
  const BenchmarkResult* small = FindResult("BM_RenderProgressLine");
  const BenchmarkResult* full = FindResult("BM_RenderFullScreen");
  if (small && full)
    PrintInfo("3", "Renderer time per frame: the progress line / a whole screen changed",
              Format("%.2f", small->real_ns / 1000.0) + " µs / " + Format("%.1f", full->real_ns / 1000.0) + " µs");
  fs::remove_all(work);
  return 0;
}
