// The whole-process figures: the programs as built, started as a user
// starts them, measured from outside.
//   proc_bench startup RUNS    exec to the first key wait, peak resident memory
//   proc_bench overhead RUNS   a default installation with real pauses
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "bench/process.h"
#include "installer/game_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t Patience_ns = 20'000'000'000;

fs::path work;

void Fail(const std::string& what) {
  std::fprintf(stderr, "proc_bench: %s\n", what.c_str());
  std::exit(1);
}

// INSTALL in the demo distribution, onto a drive C of its own; the target is removed
// before each run so every run is a new installation.
Program Install() { return InstallSession(DEMO_DIR, work.string(), {{"HERO_CONSOLE", "script"}}); }

Program Herocfg() { return HerocfgSession(DEMO_DIR, work.string(), {{"HERO_CONSOLE", "script"}}); }

void PrepareTarget() {
  fs::remove_all(work / "c" / "HERO");
  fs::create_directories(work / "c");
}

void LayOut() {
  work = LayOutWork(DEMO_DIR, "proc");
  if (work.empty()) Fail("mkdtemp");
  PrepareTarget();
}

// Spins until the child sits at a key wait; false when it ended first.
bool AwaitKeyWait(Child& child, int& exit_code) {
  while (!InKeyWait(child.process.pid)) {
    if (child.process.TryWait()) {
      exit_code = child.process.ExitCode();
      return false;
    }
    if (NowNs() - child.started_ns > Patience_ns) Fail("no key wait within 20 s");
  }
  return true;
}

struct StartSample {
  double first_wait_ms, exit_ms, hwm_kib;
};

// Starts the program with nothing typed; at the first key wait its peak
// resident memory is read, then the end of input ends it (Ctrl-Break).
StartSample StartOnce(const Program& p) {
  int keys[2];
  if (pipe2(keys, O_CLOEXEC) != 0) Fail("pipe");
  if (p.name == "INSTALL") PrepareTarget();
  Child child = StartProgram(p, keys[0]);
  close(keys[0]);
  if (!child.process.started()) Fail("cannot start " + p.binary);
  int code = 0;
  if (!AwaitKeyWait(child, code)) Fail(p.name + " ended before its first key wait");
  StartSample s;
  s.first_wait_ms = static_cast<double>(NowNs() - child.started_ns) / 1e6;
  s.hwm_kib = static_cast<double>(StatusField(child.process.pid, "VmHWM"));
  close(keys[1]);
  code = child.process.Wait();
  s.exit_ms = static_cast<double>(NowNs() - child.started_ns) / 1e6;
  if (code != 255) Fail(p.name + " did not end by the end of input (exit " + std::to_string(code) + ")");
  return s;
}

double StartOnceBaseline(const Program& p) {
  int keys[2];
  if (pipe2(keys, O_CLOEXEC) != 0) Fail("pipe");
  Child child = StartProgram(p, keys[0]);
  close(keys[0]);
  int code = 0;
  if (!AwaitKeyWait(child, code)) Fail(p.name + " ended before reading");
  double ms = static_cast<double>(NowNs() - child.started_ns) / 1e6;
  close(keys[1]);
  child.process.Wait();
  return ms;
}

// The peak resident memory over a complete session, read at its last key
// wait: every key but the last is typed ahead, and once the pipe is empty
// a key wait can only be the last one.
double CompleteSessionPeakKiB(const Program& p) {
  int keys[2];
  if (pipe2(keys, O_CLOEXEC) != 0) Fail("pipe");
  if (p.name == "INSTALL") PrepareTarget();
  Child child = StartProgram(p, keys[0]);
  close(keys[0]);
  std::string ahead = p.keys.substr(0, p.keys.size() - 1);
  if (write(keys[1], ahead.data(), ahead.size()) != static_cast<ssize_t>(ahead.size())) Fail("typing ahead");
  for (int unread = 1; unread > 0;) {
    if (ioctl(keys[1], FIONREAD, &unread) != 0) Fail("FIONREAD");
  }
  int code = 0;
  if (!AwaitKeyWait(child, code)) Fail(p.name + " ended before its last key");
  double peak = static_cast<double>(StatusField(child.process.pid, "VmHWM"));
  std::string last = p.keys.substr(p.keys.size() - 1);
  if (write(keys[1], last.data(), 1) != 1) Fail("typing");
  close(keys[1]);
  code = child.process.Wait();
  if (code != 0) Fail(p.name + ": a complete session ended with " + std::to_string(code));
  return peak;
}

// The least a start costs here: cat, dynamically linked like the programs,
// from exec to its first read of standard input.
void BaselineRow(int runs) {
  Program cat = {"cat", "/bin/cat", "/", {}, ""};
  std::vector<double> first_wait;
  StartOnceBaseline(cat);
  for (int i = 0; i < runs; ++i) first_wait.push_back(StartOnceBaseline(cat));
  PrintInfo("5", "For scale: /bin/cat, exec → its first read of standard input", Spread(first_wait, "%.3f") + " ms");
}

void StartupRows(int runs) {
  BaselineRow(runs);
  for (const Program& p : {Install(), Herocfg()}) {
    std::vector<double> first_wait, exit, hwm;
    StartOnce(p);  // warm the page cache
    for (int i = 0; i < runs; ++i) {
      StartSample s = StartOnce(p);
      first_wait.push_back(s.first_wait_ms);
      exit.push_back(s.exit_ms);
      hwm.push_back(s.hwm_kib / 1024.0);
    }
    double session_peak = CompleteSessionPeakKiB(p) / 1024.0;
    double median_ms = Median(first_wait);
    PrintRow("5", p.name + ", script console: exec → first key wait",
             Spread(first_wait, "%.3f") + " ms; to the exit after end of input " + Spread(exit, "%.3f") + " ms",
             "< 2 ms", median_ms < 2.0);
    double median_mib = Median(hwm);
    PrintRow("5", p.name + ", script console: peak resident memory",
             "at the first key wait " + Spread(hwm, "%.2f") + " MiB; over a complete default session " +
                 Format("%.2f", session_peak) + " MiB",
             "< 4 MiB", median_mib < 4.0 && session_peak < 4.0);
  }
}

// The pauses a default installation of the demo distribution makes: two prompt tones of
// 100 ms, 50 ms after every block (a file of n bytes takes n / 10000 blocks
// rounded up, at least one) and 200 ms after every file, and the two
// closing tones of 100 ms.
long PausesDueMs(int& count) {
  long total = 100 + 100;
  count = 2;
  for (std::string_view name : GameFileList) {
    long size = static_cast<long>(fs::file_size(fs::path(DEMO_DIR) / name));
    long blocks = size == 0 ? 1 : (size + 9999) / 10000;
    total += blocks * 50 + 200;
    count += static_cast<int>(blocks) + 1;
  }
  total += 100 + 100;
  count += 2;
  return total;
}

// The pauses a virtual-time run traces, as a check of the sum above.
long TracedPausesMs(int& count) {
  PrepareTarget();
  Program p = Install();
  std::string trace = (work / "virtual.jsonl").string();
  p.env.emplace_back("HERO_TRACE", trace);
  int keys[2];
  if (pipe2(keys, O_CLOEXEC) != 0) Fail("pipe");
  Child child = StartProgram(p, keys[0]);
  close(keys[0]);
  if (write(keys[1], p.keys.data(), p.keys.size()) < 0) Fail("typing");
  close(keys[1]);
  if (child.process.Wait() != 0) Fail("the virtual-time installation failed");
  std::string text = ReadWhole(trace);
  long total = 0;
  count = 0;
  const std::string marker = "{\"event\":\"pause\",\"ms\":";
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
    total += std::strtol(text.c_str() + at + marker.size(), nullptr, 10);
    ++count;
  }
  return total;
}

// One default installation with real pauses, keys typed ahead; its wall
// time from the spawn to the exit.
double InstallRealtimeMs(bool sound) {
  PrepareTarget();
  Program p = Install();
  p.env.emplace_back("HERO_REALTIME", "1");
  if (!sound) p.env.emplace_back("HERO_SOUND", "off");
  int keys[2];
  if (pipe2(keys, O_CLOEXEC) != 0) Fail("pipe");
  if (write(keys[1], p.keys.data(), p.keys.size()) < 0) Fail("typing");
  close(keys[1]);
  Child child = StartProgram(p, keys[0]);
  close(keys[0]);
  int code = child.process.Wait();
  double wall_ms = static_cast<double>(NowNs() - child.started_ns) / 1e6;
  if (code != 0) Fail("the real-time installation ended with " + std::to_string(code));
  for (std::string_view name : GameFileList) {
    if (fs::file_size(work / "c" / "HERO" / name) != fs::file_size(fs::path(DEMO_DIR) / name))
      Fail("the installation left " + std::string(name) + " incomplete");
  }
  return wall_ms;
}

// Exec to the first key wait with real pauses, where the sound device is
// opened; against the same without sound.
std::vector<double> RealtimeStartMs(bool sound) {
  Program p = Install();
  p.env.emplace_back("HERO_REALTIME", "1");
  if (!sound) p.env.emplace_back("HERO_SOUND", "off");
  std::vector<double> samples;
  for (int i = 0; i < 21; ++i) samples.push_back(StartOnce(p).first_wait_ms);
  return samples;
}

void OverheadRows(int runs) {
  int due_count = 0, traced_count = 0;
  long due_ms = PausesDueMs(due_count);
  long traced_ms = TracedPausesMs(traced_count);
  if (traced_ms != due_ms || traced_count != due_count)
    Fail("the traced pauses (" + std::to_string(traced_count) + ", " + std::to_string(traced_ms) +
         " ms) are not the ones due (" + std::to_string(due_count) + ", " + std::to_string(due_ms) + " ms)");
  const std::string what =
      "Installation overhead: wall time of a default installation of the demo distribution, script console, "
      "HERO_REALTIME=1, over its " +
      std::to_string(due_count) + " pauses of " + std::to_string(due_ms) + " ms";
  for (bool sound : {true, false}) {
    std::vector<double> ratios, walls;
    for (int i = 0; i < runs; ++i) {
      double wall_ms = InstallRealtimeMs(sound);
      walls.push_back(wall_ms);
      ratios.push_back(wall_ms / static_cast<double>(due_ms));
    }
    double median = Median(ratios);
    PrintRow("1", what + (sound ? "" : "; HERO_SOUND=off"),
             Spread(ratios, "%.4f") + "; wall " + Spread(walls, "%.1f") + " ms", "≤ 1.01", median <= 1.01);
  }
  std::vector<double> with_sound = RealtimeStartMs(true), without = RealtimeStartMs(false);
  PrintInfo(
      "1",
      "Of that: exec → first key wait with HERO_REALTIME=1, where the sound device starts opening in the background",
      Spread(with_sound, "%.1f") + " ms, longest " + Format("%.1f", Percentile(with_sound, 1.0)) +
          " ms; HERO_SOUND=off " + Spread(without, "%.1f") + " ms");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: proc_bench startup|overhead [RUNS]\n");
    return 2;
  }
  std::string mode = argv[1];
  int runs = argc > 2 ? std::atoi(argv[2]) : 0;
  LayOut();
  if (mode == "startup") {
    StartupRows(runs > 0 ? runs : 200);
  } else if (mode == "overhead") {
    OverheadRows(runs > 0 ? runs : 5);
  } else {
    std::fprintf(stderr, "proc_bench: unknown figure %s\n", mode.c_str());
    return 2;
  }
  fs::remove_all(work);
  return 0;
}
