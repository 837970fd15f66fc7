// What every bench program shares: the rows of the benchmark table, the
// statistics of repeated measurements, and Google Benchmark with a
// reporter that keeps each run's figures for the rows.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One table row on standard output: | figure | what | measured | goal | met |.
void PrintRow(const std::string& figure, const std::string& what, const std::string& measured, const std::string& goal,
              bool met);
// A row that sets a figure beside the others, without a goal of its own.
void PrintInfo(const std::string& figure, const std::string& what, const std::string& measured);
// A row for a figure that could not be measured, with the reason.
void PrintUnmeasured(const std::string& figure, const std::string& what, const std::string& goal,
                     const std::string& reason);

// Order statistics of a sample; the vector is sorted in place.
double Median(std::vector<double>& values);
double Percentile(std::vector<double>& values, double fraction);
// "median M (p10 A … p90 B, n N)" with the values printed by Format.
std::string Spread(std::vector<double>& values, const char* format);

std::string Format(const char* format, double value);

// The monotonic clock in nanoseconds.
int64_t NowNs();

struct BenchmarkResult {
  double real_ns = 0;  // per iteration
  double cpu_ns = 0;
  int64_t iterations = 0;
  std::map<std::string, double> counters;
  std::string error;  // set when the benchmark skipped itself with an error
};

// Runs the registered benchmarks (their console output on standard error)
// and keeps the results by benchmark name.
void RunGoogleBenchmarks(int argc, char** argv);
const BenchmarkResult* FindResult(const std::string& name);
