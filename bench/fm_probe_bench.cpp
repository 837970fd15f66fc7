// ProbeFmChip with the emulated YM3812: how long the whole probe takes,
// and each of its waits as the chip sees it, against the chip's minimums.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_table.h"
#include "platform/base/clock.h"
#include "platform/ports/fm_emulated.h"
#include "platform/ports/port_bus.h"
#include "setup/fm_probe.h"

namespace {

// The three minimum waits are compared with the shortest wait seen, and the limit for the whole
// probe with the longest probe.
constexpr double IndexToData_us = 3.3;
constexpr double DataToNext_us = 23.0;
constexpr double TimerToStatus_us = 80.0;
constexpr double ProbeLimit_us = 1000.0;

struct Access {
  int64_t at_ns;
  bool out;
  uint16_t port;
  uint8_t value;
};

// The emulated chip with every access stamped as it reaches the chip.
struct RecordingChip : PortDevice {
  std::vector<Access> accesses;
  // A read is stamped once the chip has answered, a write before it is handed on. Both reach the
  // real emulated chip, so the probe gets its usual answers.
  uint8_t In(uint16_t port) override {
    uint8_t value = EmulatedFmChip().In(port);
    accesses.push_back({MonotonicNs(), false, port, value});
    return value;
  }
  void Out(uint16_t port, uint8_t value) override {
    accesses.push_back({MonotonicNs(), true, port, value});
    EmulatedFmChip().Out(port, value);
  }
};

struct WaitMinimums {
  // Starts far above any real wait, so the first one measured replaces it. One object is carried
  // through all probes and keeps the shortest of each kind.
  double index_to_data_us = 1e9, data_to_next_us = 1e9, timer_to_status_us = 1e9;
};

// The shortest wait of each kind in one probe's accesses.
void TakeWaits(const std::vector<Access>& a, WaitMinimums& m) {
  int64_t timer_started_ns = -1;
  // Looks at neighbouring pairs. Written as i + 1 < size because size - 1 would wrap around for an
  // empty list.
  for (size_t i = 0; i + 1 < a.size(); ++i) {
    // An index write at 1,000 ns followed by its data write at 4,400 ns makes 3.4 µs, just above
    // the 3.3 µs minimum.
    double gap_us = static_cast<double>(a[i + 1].at_ns - a[i].at_ns) / 1000.0;
    if (a[i].out && a[i].port == 0x388 && a[i + 1].out && a[i + 1].port == 0x389)
      m.index_to_data_us = std::min(m.index_to_data_us, gap_us);
    // Any access may follow here, a read as well as the next index write.
    if (a[i].out && a[i].port == 0x389) m.data_to_next_us = std::min(m.data_to_next_us, gap_us);
    // The data write of 21h to the timer control starts timer 1.
    if (a[i].out && a[i].port == 0x389 && a[i].value == 0x21 && i > 0 && a[i - 1].value == 0x04)
      timer_started_ns = a[i].at_ns;
    // Checked after the start is noted, so a read directly following the start counts. Only the
    // first read is measured; setting the start back to -1 keeps later reads of the same probe
    // out.
    if (!a[i + 1].out && timer_started_ns >= 0) {
      m.timer_to_status_us =
          std::min(m.timer_to_status_us, static_cast<double>(a[i + 1].at_ns - timer_started_ns) / 1000.0);
      timer_started_ns = -1;
    }
  }
}

// Shared by both benchmarks, so one unanswered probe in either misses the goal for the whole.
int answered_no = 0;

void BM_ProbeFmChip(benchmark::State& state) {
  // Without the recorder, so that stamping the accesses adds nothing to this time.
  SetPortDeviceForTest(&EmulatedFmChip());
  for (auto _ : state) {
    if (!ProbeFmChip()) ++answered_no;
  }
  SetPortDeviceForTest(nullptr);
}
BENCHMARK(BM_ProbeFmChip)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// Many probes through the recording chip: the spread of the whole and the
// shortest of each wait.
void BM_ProbeFmChipWaits(benchmark::State& state) {
  RecordingChip chip;
  // Room for 64 accesses up front, so that recording does not allocate in the middle of a timed
  // wait; clear keeps the capacity between probes.
  chip.accesses.reserve(64);
  SetPortDeviceForTest(&chip);
  WaitMinimums minimums;
  std::vector<double> probe_us;
  int accesses = 0;
  for (auto _ : state) {
    chip.accesses.clear();
    int64_t started = NowNs();
    if (!ProbeFmChip()) ++answered_no;
    probe_us.push_back(static_cast<double>(NowNs() - started) / 1000.0);
    // Runs after the probe's time has been taken, so the evaluation is not part of it.
    TakeWaits(chip.accesses, minimums);
    accesses = static_cast<int>(chip.accesses.size());
  }
  SetPortDeviceForTest(nullptr);
  state.counters["probe_median_us"] = Median(probe_us);
  state.counters["probe_p10_us"] = Percentile(probe_us, 0.1);
  state.counters["probe_p90_us"] = Percentile(probe_us, 0.9);
  // Fraction 1.0 gives the largest sample, the slowest probe.
  state.counters["probe_max_us"] = Percentile(probe_us, 1.0);
  state.counters["index_to_data_min_us"] = minimums.index_to_data_us;
  state.counters["data_to_next_min_us"] = minimums.data_to_next_us;
  state.counters["timer_to_status_min_us"] = minimums.timer_to_status_us;
  state.counters["accesses"] = accesses;
}
// The 2000 is repeated in the name main looks up and in the text of both rows.
BENCHMARK(BM_ProbeFmChipWaits)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

int main(int argc, char** argv) {
  RunGoogleBenchmarks(argc, argv);
  // The minimum time set at registration is part of this name, written with three decimals.
  const BenchmarkResult* whole = FindResult("BM_ProbeFmChip/min_time:0.500");
  const BenchmarkResult* waits = FindResult("BM_ProbeFmChipWaits/iterations:2000");
  if (!whole || !waits) {
    PrintUnmeasured("6", "FM probe", "minimums met, < 1 ms", "the benchmarks did not run");
    return 1;
  }
  const auto& c = waits->counters;
  std::string spread =
      Format("%.0f", c.at("probe_median_us")) + " µs median (p10 " + Format("%.0f", c.at("probe_p10_us")) + ", p90 " +
      Format("%.0f", c.at("probe_p90_us")) + ", max " + Format("%.0f", c.at("probe_max_us")) +
      ", n 2000); Google Benchmark " + Format("%.0f", whole->real_ns / 1000.0) + " µs" +
      (answered_no ? ", " + std::to_string(answered_no) + " probes answered 0" : ", every probe answered 1");
  // Judged by the slowest probe: a median of 300 µs with one probe of 1,200 µs is still a miss.
  PrintRow("6", "FM probe: `ProbeFmChip` with the emulated chip, whole", spread, "< 1 ms",
           c.at("probe_max_us") < ProbeLimit_us && answered_no == 0);
  // All three shortest waits must reach their minimums; one wait that is too short in any of the
  // 2000 probes is enough to miss.
  bool met = c.at("index_to_data_min_us") >= IndexToData_us && c.at("data_to_next_min_us") >= DataToNext_us &&
             c.at("timer_to_status_min_us") >= TimerToStatus_us;
  std::string shortest = "shortest of 2000 probes: index→data " + Format("%.2f", c.at("index_to_data_min_us")) +
                         " µs, data→next access " + Format("%.2f", c.at("data_to_next_min_us")) +
                         " µs, timer 1 start→status read " + Format("%.2f", c.at("timer_to_status_min_us")) + " µs (" +
                         Format("%.0f", c.at("accesses")) + " port accesses per probe)";
  PrintRow("6", "FM probe: each wait as the chip sees it", shortest, "≥ 3.3, ≥ 23, ≥ 80 µs", met);
  return 0;
}
