// Pause(ms) of the script console with real pauses, timed in-process so
// that nothing but the pause itself is between the two clock readings.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/bench_table.h"
#include "kit/console.h"

namespace {

// Shared by the three benchmarks below and read in main after they have run, so the row printed
// covers all 60 pauses together.
std::vector<double> overshoot_ms;

void BM_Pause(benchmark::State& state) {
  int ms = static_cast<int>(state.range(0));
  for (auto _ : state) {
    int64_t started = NowNs();
    Pause(ms);
    double took_ms = static_cast<double>(NowNs() - started) / 1e6;
    // Manual time is given in seconds, while took_ms is in milliseconds.
    state.SetIterationTime(took_ms / 1e3);
    // A pause of 50 that took 50.12 ms adds +0.12; one that ended early adds a negative number,
    // and a single such sample fails the row.
    overshoot_ms.push_back(took_ms - ms);
  }
}
// The iteration counts are fixed because the row printed in main names them, 40, 10 and 10; change
// both together.
BENCHMARK(BM_Pause)->Arg(50)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pause)->Arg(100)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pause)->Arg(200)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("HERO_CONSOLE", "script", 1);
  setenv("HERO_REALTIME", "1", 1);
  setenv("HERO_SOUND", "off", 1);
  unsetenv("HERO_TRACE");
  StartConsole();
  RunGoogleBenchmarks(argc, argv);
  double shortest = Percentile(overshoot_ms, 0.0);
  PrintRow("1",
           "Each `Pause` of the script console with HERO_REALTIME=1 (40 of 50 ms, 10 of 100, 10 of 200), in-process",
           "beyond its length: " + Spread(overshoot_ms, "%+.3f") + " ms, shortest " + Format("%+.3f", shortest) +
               ", longest " + Format("%+.3f", Percentile(overshoot_ms, 1.0)) + " ms",
           "never shorter", shortest >= 0);
  return 0;
}
