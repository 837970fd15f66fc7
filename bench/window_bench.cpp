// The window host beside the terminal host: exec to the first drawn frame,
// peak memory there, and CPU while it waits at its first key prompt (the
// blink redraws). The window runs on a private Xvfb; its first frame is
// drawn when the program traces its first key wait, since the host
// presents (and syncs with the X server) before it waits.
//   window_bench [RUNS] [IDLE_SECONDS]
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_table.h"
#include "bench/process.h"
#include "bench/traced_keys.h"
#include "tests/support/xvfb.h"

namespace {

// Used only by AwaitFirstRead, whose failure message spells out the same 20 s, so the two change
// together.
constexpr int64_t Patience_ns = 20'000'000'000;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "window_bench: %s\n", why.c_str());
  std::exit(1);
}

// Waits until the trace holds a line (the first key wait's); false if the
// program ended first.
bool AwaitFirstRead(Child& child, const std::string& trace) {
  // The trace is looked at before the exit: a program that wrote its line and then ended still
  // counts as having reached the prompt. The 100 µs sleep bounds how finely the first frame can be
  // timed.
  for (;;) {
    struct stat info;
    // The newline is asked for because a line may be seen half written; the size test spares
    // reading a file that is still empty.
    if (stat(trace.c_str(), &info) == 0 && info.st_size > 0 && ReadWhole(trace).find('\n') != std::string::npos) {
      return true;
    }
    if (child.process.TryWait()) return false;
    if (NowNs() - child.started_ns > Patience_ns) Fail("no key wait within 20 s");
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

struct Sample {
  double first_frame_ms, hwm_kib;
};

// Runs the program once in the window and ends it again. With idle_cpu_ms null it stops at the
// first prompt; otherwise it stays there for idle_s seconds and the CPU time used is stored.
Sample WindowOnce(const Program& p, const std::string& display, const std::string& work, double idle_s,
                  double* idle_cpu_ms) {
  std::string trace = work + "/window.jsonl";
  // A trace left by the previous run already holds a full line and would end AwaitFirstRead at
  // once, giving a far too short time.
  unlink(trace.c_str());
  auto env = p.env;
  env.push_back({"HERO_CONSOLE", "window"});
  env.push_back({"DISPLAY", display});
  env.push_back({"HERO_TRACE", trace});
  Program windowed = p;
  windowed.env = env;
  int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  Child child = StartProgram(windowed, null);
  close(null);
  if (!child.process.started()) Fail("cannot start " + p.binary);
  if (!AwaitFirstRead(child, trace)) Fail(p.name + " ended before its first key wait");
  Sample s;
  // The clock is read before anything else, so looking up the memory adds nothing to the time.
  // VmHWM is the kernel's high-water mark of resident memory and has to be read while the process
  // still lives.
  s.first_frame_ms = static_cast<double>(NowNs() - child.started_ns) / 1e6;
  s.hwm_kib = static_cast<double>(StatusField(child.process.pid, "VmHWM"));
  if (idle_cpu_ms) {
    ThreadUse use(child.process.pid);
    use.Sample();
    int64_t until = NowNs() + static_cast<int64_t>(idle_s * 1e9);
    // Sampled every 20 ms rather than once at the end; the sum comes in nanoseconds and is stored
    // as milliseconds.
    while (NowNs() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      use.Sample();
    }
    *idle_cpu_ms = static_cast<double>(use.CpuNs()) / 1e6;
  }
  child.process.Signal(SIGTERM);
  // Waited for, so that the next run does not share the machine, or the trace file, with a program
  // still ending.
  child.process.Wait();
  return s;
}

// The counterpart of WindowOnce. Its clock starts before the session is made, so setting up the
// pseudo-terminal is part of the time.
Sample TerminalOnce(const Program& p, const std::string& work) {
  std::string trace = work + "/terminal.jsonl";
  unlink(trace.c_str());
  int64_t start = NowNs();
  PtySession session(BenchTerminal(p.binary, p.cwd, p.env, trace));
  TracedKeys keys(trace);
  if (!session.started()) Fail("cannot start " + p.binary + " on a pseudo-terminal");
  if (!keys.AwaitRead(session, 1)) Fail(p.name + " ended before its first key wait in the terminal");
  Sample s;
  s.first_frame_ms = static_cast<double>(NowNs() - start) / 1e6;
  s.hwm_kib = static_cast<double>(StatusField(session.pid(), "VmHWM"));
  session.Signal(SIGTERM);
  FinishSession(session);
  return s;
}

void Rows(const Program& p, const std::string& display, const std::string& work, int runs, double idle_s) {
  std::vector<double> window_ms, window_mib, terminal_ms, terminal_mib;
  WindowOnce(p, display, work, 0, nullptr);  // warm the caches
  // Window and terminal take turns within a round, so a change in the machine's load falls on
  // both.
  for (int i = 0; i < runs; ++i) {
    Sample w = WindowOnce(p, display, work, 0, nullptr);
    window_ms.push_back(w.first_frame_ms);
    window_mib.push_back(w.hwm_kib / 1024);
    Sample t = TerminalOnce(p, work);
    terminal_ms.push_back(t.first_frame_ms);
    terminal_mib.push_back(t.hwm_kib / 1024);
  }
  // The start-up target is held against the 90th percentile, which lets a few slow runs pass;
  // memory is held against the largest run. The terminal's figures are printed beside them and
  // decide nothing.
  double window_p90 = Percentile(window_ms, 0.9);
  double window_mib_max = Percentile(window_mib, 1.0);
  PrintRow(
      "8", p.name + ", window host (Xvfb): exec → first drawn frame; terminal host beside it: exec → first key wait",
      Spread(window_ms, "%.1f") + " ms; terminal " + Spread(terminal_ms, "%.2f") + " ms", "< 50 ms", window_p90 < 50);
  PrintRow("8", p.name + ", window host: peak resident memory at the first frame; terminal host beside it",
           Spread(window_mib, "%.1f") + " MiB; terminal " + Spread(terminal_mib, "%.2f") + " MiB", "< 30 MiB",
           window_mib_max < 30);
  // Measured in a run of its own, so the rounds above need no idle time. For example, 4 ms used in
  // 5 s are shown as 4 * 10 / 5 = 8 ms; an idle of 0 s shows 0 instead of dividing by it.
  double idle_ms = 0;
  WindowOnce(p, display, work, idle_s, &idle_ms);
  // The target is for 10 s; a shorter idle is scaled to it.
  double idle_per_10s_ms = idle_s > 0 ? idle_ms * 10 / idle_s : 0;
  PrintRow("8",
           p.name +
               ", window host: CPU while waiting at its first key prompt, per 10 s (the cursor blinks: its "
               "cell alone presented every 114 ms)",
           Format("%.1f", idle_per_10s_ms) + " ms", "< 10 ms", idle_per_10s_ms < 10);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 30;
  double idle_s = argc > 2 ? std::atof(argv[2]) : 10;
  spawn::Process server;
  std::string display = StartXvfb(server);
  if (display.empty()) {
    PrintUnmeasured("8", "Window host: start-up and memory", "< 50 ms, < 30 MiB", "Xvfb is not installed");
    return 0;
  }
  std::string work = LayOutWork(DEMO_DIR, "window");
  if (work.empty()) Fail("no work folder");
  std::vector<std::pair<std::string, std::string>> quiet = {{"HERO_SOUND", "off"}};
  Rows(InstallSession(DEMO_DIR, work, quiet), display, work, runs, idle_s);
  Rows(HerocfgSession(DEMO_DIR, work, quiet), display, work, runs, idle_s);
  server.Signal(SIGTERM);
  server.Wait();
  return 0;
}
