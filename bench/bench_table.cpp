/*
 * Prints the benchmark table's rows, computes the statistics in them and gathers Google
 * Benchmark's results. RunGoogleBenchmarks runs the benchmarks with a reporter that files each run
 * under its benchmark name in a shared map, and FindResult reads that map, so it finds nothing
 * until the run is over. The rows go to standard output and the benchmark console to standard
 * error, which keeps the table clean when it is redirected.
 */
#include "bench/bench_table.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace {

std::map<std::string, BenchmarkResult> results;

// The console reporter on standard error, keeping each run as it passes.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregates such as the mean of repetitions are passed over. Repetitions under one name
      // overwrite each other, so the last one stays.
      if (run.run_type != Run::RT_Iteration) continue;
      BenchmarkResult& kept = results[run.benchmark_name()];
      // The figures keep their defaults and counters may be absent, so callers look at error
      // before they read counters.
      if (run.error_occurred) {
        kept.error = run.error_message;
        continue;
      }
      double iterations = static_cast<double>(run.iterations);
      // The accumulated time is in seconds over all iterations: 0.5 s over 1000 iterations gives
      // 500,000 ns.
      kept.real_ns = run.real_accumulated_time * 1e9 / iterations;
      kept.cpu_ns = run.cpu_accumulated_time * 1e9 / iterations;
      kept.iterations = run.iterations;
      for (const auto& [name, counter] : run.counters) kept.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

void PrintRow(const std::string& figure, const std::string& what, const std::string& measured, const std::string& goal,
              bool met) {
  std::printf("| %s | %s | %s | %s | %s |\n", figure.c_str(), what.c_str(), measured.c_str(), goal.c_str(),
              met ? "met" : "**missed**");
  std::fflush(stdout);
}

void PrintInfo(const std::string& figure, const std::string& what, const std::string& measured) {
  std::printf("| %s | %s | %s | – | – |\n", figure.c_str(), what.c_str(), measured.c_str());
  std::fflush(stdout);
}

void PrintUnmeasured(const std::string& figure, const std::string& what, const std::string& goal,
                     const std::string& reason) {
  std::printf("| %s | %s | not measured: %s | %s | **open** |\n", figure.c_str(), what.c_str(), reason.c_str(),
              goal.c_str());
  std::fflush(stdout);
}

double Percentile(std::vector<double>& values, double fraction) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  // Interpolates between the two nearest ranks. For 10, 20, 30, 40 and fraction 0.9, at is 2.7, so
  // the result is 30 + 10 × 0.7 = 37.
  double at = fraction * static_cast<double>(values.size() - 1);
  size_t below = static_cast<size_t>(std::floor(at));
  // At fraction 1.0 below is already the last index; the cap keeps above inside the vector.
  size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

double Median(std::vector<double>& values) { return Percentile(values, 0.5); }

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Spread(std::vector<double>& values, const char* format) {
  return Format(format, Median(values)) + " (p10 " + Format(format, Percentile(values, 0.1)) + ", p90 " +
         Format(format, Percentile(values, 0.9)) + ", n " + std::to_string(values.size()) + ")";
}

int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void RunGoogleBenchmarks(int argc, char** argv) {
  // Takes the flags it knows out of argc and argv.
  benchmark::Initialize(&argc, argv);
  KeepingReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

// Null when no run of that name was reported. The name includes suffixes such as "/iterations:41".
// The pointer stays valid while other results are added, as map nodes do not move.
const BenchmarkResult* FindResult(const std::string& name) {
  auto found = results.find(name);
  return found == results.end() ? nullptr : &found->second;
}
