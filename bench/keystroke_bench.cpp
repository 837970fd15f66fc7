// From a key arriving in the terminal host to the end of the flush it
// causes, for keys in the installer's directory editor. The host runs on a
// pseudo-terminal of the bench's own in a thread of its own, EditLine from
// installer/target_entry.cpp over and over; the bench types into the
// terminal and reads what comes back. The host's read and write calls are
// wrapped (--wrap) to stamp the two ends: the read that brought the key,
// and the return of the write that presented it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/bench_table.h"
#include "installer/install_state.h"
#include "installer/target_entry.h"
#include "kit/console.h"
#include "kit/window.h"

namespace {

int master = -1;
std::atomic<int64_t> key_read_ns{0};
std::atomic<int64_t> flush_done_ns{0};
std::atomic<long> flushes{0};

// The directory prompt's editor, as the installer shows it, for ever.
void RunEditor() {
  StartConsole();
  TargetDirectory.Assign("HERO");
  ClearScreen();
  DrawFramedWindow(5, 4, 75, 7, 3);
  DrawFramedWindow(10, 10, 70, 16, 1);
  PlaceCursor(18, 6);
  SetForeground(0);
  SetBackground(3);
  WriteText(TargetDrive);
  for (;;) EditLine();
}

// Reads what the host writes until more than `after` writes of its have
// ended and nothing of them is left unread (a flush is one write); answers
// the cursor query at start.
std::string ReadFlush(long after) {
  std::string out;
  int64_t give_up = NowNs() + 5'000'000'000;
  for (;;) {
    bool written = flushes.load() > after;
    pollfd pfd = {master, POLLIN, 0};
    int ready = poll(&pfd, 1, written ? 0 : 1);
    if (ready > 0) {
      char buffer[8192];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) std::_Exit(1);
      out.append(buffer, static_cast<size_t>(n));
      if (out.find("\x1b[6n") != std::string::npos) {
        if (write(master, "\x1b[1;1R", 6) != 6) std::_Exit(1);
        out.clear();
      }
      continue;
    }
    if (written) return out;
    if (ready < 0 || NowNs() > give_up) {
      std::fprintf(stderr, "keystroke_bench: no output from the terminal host\n");
      std::_Exit(1);
    }
  }
}

void BM_KeyToFlush(benchmark::State& state) {
  std::vector<double> round_trip_us;
  int typed = 0;
  for (auto _ : state) {
    // Twenty letters, then twenty Backspaces (DEL, as terminals send it).
    char key = (typed / 20) % 2 == 0 ? static_cast<char>('A' + typed % 20) : '\x7f';
    ++typed;
    long before = flushes.load();
    int64_t sent = NowNs();
    if (write(master, &key, 1) != 1) std::_Exit(1);
    ReadFlush(before);
    int64_t back = NowNs();
    while (flushes.load() == before) {
    }
    state.SetIterationTime(static_cast<double>(flush_done_ns.load() - key_read_ns.load()) / 1e9);
    round_trip_us.push_back(static_cast<double>(back - sent) / 1e3);
  }
  state.counters["round_trip_median_us"] = Median(round_trip_us);
}
BENCHMARK(BM_KeyToFlush)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

std::vector<double> latencies_us;

}  // namespace

extern "C" {
ssize_t __real_read(int fd, void* buffer, size_t n);
ssize_t __real_write(int fd, const void* buffer, size_t n);

ssize_t __wrap_read(int fd, void* buffer, size_t n) {
  ssize_t got = __real_read(fd, buffer, n);
  if (fd == STDIN_FILENO && got > 0) key_read_ns.store(NowNs());
  return got;
}

ssize_t __wrap_write(int fd, const void* buffer, size_t n) {
  ssize_t put = __real_write(fd, buffer, n);
  if (fd == STDOUT_FILENO) {
    int64_t now = NowNs();
    flush_done_ns.store(now);
    latencies_us.push_back(static_cast<double>(now - key_read_ns.load()) / 1e3);
    flushes.fetch_add(1);
  }
  return put;
}
}

int main(int argc, char** argv) {
  winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return 1;
  int saved_stdout = dup(STDOUT_FILENO);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  close(slave);
  setenv("HERO_CONSOLE", "terminal", 1);
  setenv("TERM", "xterm-256color", 1);
  setenv("HERO_SOUND", "off", 1);
  unsetenv("COLORTERM");
  unsetenv("HERO_TRACE");
  std::thread editor(RunEditor);
  editor.detach();
  ReadFlush(1);  // the cursor query, then the editor's first screen
  latencies_us.clear();
  RunGoogleBenchmarks(argc, argv);
  dup2(saved_stdout, STDOUT_FILENO);
  std::vector<double> host_us = latencies_us;
  std::vector<double> round_trip;
  const BenchmarkResult* r = FindResult("BM_KeyToFlush/iterations:2000/repeats:5/manual_time");
  std::string measured = Spread(host_us, "%.1f") + " µs; p99 " + Format("%.1f", Percentile(host_us, 0.99)) +
                         " µs, max " + Format("%.1f", Percentile(host_us, 1.0)) + " µs";
  if (r)
    measured += "; through the terminal and back " + Format("%.0f", r->counters.at("round_trip_median_us")) + " µs";
  PrintRow("7",
           "Keystroke to screen: a key in the directory editor, from the host's read of it to the return of the write "
           "of its flush",
           measured, "< 100 µs", Median(host_us) < 100.0);
  std::fflush(stdout);
  std::_Exit(0);
}
