// The copier's block loop without its pauses, against cp copying the same
// files on the same disk, with the allocations and file calls it makes.
//
// CopyGameFiles comes from the installer's stages, on a console backend
// that skips the pauses.
// The destination fsync the copier makes per file is timed both ways: as
// built (against cp followed by sync of the same files) and stubbed out
// (against cp alone), since cp leaves the data in the page cache.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/bench_table.h"
#include "bench/quiet_host.h"
#include "installer/file_copier.h"
#include "installer/game_files.h"
#include "installer/install_state.h"
#include "kit/console.h"
#include "kit/files.h"
#include "platform/files/dos_files.h"
#include "tests/support/spawn.h"

namespace fs = std::filesystem;

namespace {

// Exactly 10000 blocks of 10000 bytes, so this file adds no partly filled block.
constexpr long BigFileBytes = 100'000'000;
constexpr int BlockBytes = 10000;

// Calls into the C library made by the file layer, counted through the
// linker's --wrap.
struct FileCalls {
  // Block() sums the calls that move data or the file position, which grow with the file size;
  // whatever else Total() holds is reported as other calls.
  long read = 0, write = 0, copy_file_range = 0, lseek = 0, fsync = 0, openat = 0, close = 0, fstat = 0, fstatat = 0,
       getdents = 0;
  long Block() const { return read + write + copy_file_range + lseek; }
  long Total() const { return Block() + fsync + openat + close + fstat + fstatat + getdents; }
};
// The wrappers count for the bare loop in this program as well as for the copier, so the struct
// has to be cleared right before the copy whose figures are wanted.
FileCalls calls;
bool fsync_stubbed = false;
// The copy through the buffer, as where the kernel refuses to copy a block.
bool kernel_copy_refused = false;

// Sources and both destinations lie under one root, which keeps the copier, the bare loop and cp
// on the same disk.
struct Layout {
  fs::path root, demo, big, drive, cp_target;
} layout;

bool cp_present = false;

void Check(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "copier_bench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// The seed is fixed, so every run writes the same bytes. Only the top eight bits of the state are
// used, since the low bits of a generator modulo 2^32 repeat after short periods.
void WriteNoise(const fs::path& path, long size) {
  std::vector<char> block(1 << 20);
  uint32_t state = 12345;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (long left = size; left > 0;) {
    for (char& c : block) {
      state = state * 1664525u + 1013904223u;
      c = static_cast<char>(state >> 24);
    }
    // The last piece is cut to what is left: 100,000,000 bytes are 95 blocks of 1,048,576 and a
    // rest of 385,280.
    long n = std::min<long>(left, static_cast<long>(block.size()));
    out.write(block.data(), n);
    left -= n;
  }
  Check(static_cast<bool>(out), "writing " + path.string());
}

// The demo distribution's ten files, and the same with TUNES.BIN of 100 MB.
void LayOut() {
  // HERO_BENCH_DIR picks the disk that is measured; an empty value counts as unset and falls back
  // to the temporary folder.
  const char* base = std::getenv("HERO_BENCH_DIR");
  fs::path parent = base && *base ? fs::path(base) : fs::temp_directory_path();
  fs::create_directories(parent);
  std::string pattern = (parent / "copier.XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the writable buffer, and pattern holds the real
  // folder name afterwards.
  Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  layout.root = pattern;
  layout.demo = layout.root / "demo";
  layout.big = layout.root / "big";
  layout.drive = layout.root / "drive";
  layout.cp_target = layout.root / "cp";
  for (const fs::path& dir : {layout.demo, layout.big, layout.drive / "HERO", layout.cp_target})
    fs::create_directories(dir);
  for (std::string_view name : GameFileList) {
    fs::copy_file(fs::path(DEMO_DIR) / name, layout.demo / name);
    // TUNES.BIN is left out of the big set here because WriteNoise creates it below.
    if (name != "TUNES.BIN") fs::copy_file(fs::path(DEMO_DIR) / name, layout.big / name);
  }
  WriteNoise(layout.big / "TUNES.BIN", BigFileBytes);
  cp_present = access("/bin/cp", X_OK) == 0;
}

long BytesOf(const fs::path& dir) {
  long total = 0;
  for (std::string_view name : GameFileList) total += static_cast<long>(fs::file_size(dir / name));
  return total;
}

long BlocksOf(const fs::path& dir) {
  long blocks = 0;
  for (std::string_view name : GameFileList) {
    long size = static_cast<long>(fs::file_size(dir / name));
    // Rounds up to whole blocks: 25000 bytes give 34999 / 10000 = 3, 20000 bytes give 29999 /
    // 10000 = 2. An empty file counts as one block.
    blocks += size == 0 ? 1 : (size + BlockBytes - 1) / BlockBytes;
  }
  return blocks;
}

// Each round copies into empty folders, as a new installation does; an
// overwritten file costs the file system more (ext4 writes a truncated
// file's blocks out at its close) for the copier and cp alike.
void ClearDestinations() {
  // Removing a file that isn't there is no error for fs::remove, so this also works before the
  // first copy. The folders themselves stay, as the bare loop and cp need theirs to exist.
  for (const fs::path& dir : {layout.drive / "HERO", layout.cp_target})
    for (std::string_view name : GameFileList) fs::remove(dir / name);
}

// One CopyGameFiles from source into drive C:\HERO; its wall time.
int64_t RunCopier(const fs::path& source) {
  Check(chdir(source.c_str()) == 0, "chdir");
  // Set before the reset below, which makes the file layer read the drives again; after it, the
  // new value could come too late.
  setenv("HERO_DRIVE_C", layout.drive.c_str(), 1);
  ResetFilesForTest();     // drives and the current directory are read afresh,
  FindEntry("TUNES.BIN");  // here, before the clock starts
  // Requested again after each ResetFilesForTest, here and in CountsOfOneCopy, so the refusal
  // holds for the copy that follows.
  if (kernel_copy_refused) RefuseKernelCopyForTest();
  // CopyGameFiles reports through this global, so it is cleared first; a nonzero value afterwards
  // belongs to this copy.
  InstallError = 0;
  TargetDirectory.Assign("HERO");
  int64_t started = NowNs();
  CopyGameFiles();
  int64_t took = NowNs() - started;
  // A copy that failed may have stopped early and would look fast, so it ends the program instead
  // of entering the samples.
  if (InstallError != 0) {
    std::fprintf(stderr, "copier_bench: the copy ended with code %d\n", InstallError);
    std::exit(1);
  }
  return took;
}

// The least any copy in blocks of 10000 bytes through one buffer costs: the
// same loop straight on the C library, without the DOS file layer.
int64_t RunBareLoop(const fs::path& source, bool with_fsync) {
  static char buffer[BlockBytes];
  int64_t started = NowNs();
  for (std::string_view name : GameFileList) {
    int in = open((source / name).c_str(), O_RDONLY | O_CLOEXEC);
    // O_EXCL makes the open fail on a file left from an earlier round, so ClearDestinations has to
    // run before each call.
    int out = open((layout.cp_target / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    Check(in >= 0 && out >= 0, "bare loop open");
    for (;;) {
      ssize_t n = read(in, buffer, sizeof buffer);
      if (n <= 0) break;
      Check(write(out, buffer, static_cast<size_t>(n)) == n, "bare loop write");
    }
    // This call also goes through __wrap_fsync. It reaches the disk because CopierAgainstCp
    // switches the stub off whenever with_fsync is true.
    if (with_fsync) fsync(out);
    close(in);
    close(out);
  }
  return NowNs() - started;
}

// Runs args[0] with the remaining strings as its arguments and waits for it, so args must not be
// empty. Returns the exit code, or -1 when the program could not be started or did not exit by
// itself, for example on a signal; callers then need only compare with 0.
int Spawn(std::vector<std::string> args) {
  spawn::Process process = spawn::Spawn({.program = args[0],
                                         .arguments = {args.begin() + 1, args.end()},
                                         .in = spawn::Shared(STDIN_FILENO),
                                         .out = spawn::Shared(STDOUT_FILENO),
                                         .err = spawn::Shared(STDERR_FILENO)});
  if (!process.started()) return -1;
  process.Wait();
  return process.exited() ? process.ExitCode() : -1;
}

// cp of the same ten files into a folder on the same disk, its start
// included; with sync, the copies are then forced onto the disk as the
// copier does.
int64_t RunCp(const fs::path& source, bool then_sync) {
  std::vector<std::string> args = {"/bin/cp"};
  for (std::string_view name : GameFileList) args.push_back((source / name).string());
  args.push_back(layout.cp_target.string());
  // The argument list for cp is complete before the clock starts; the time covers starting cp, the
  // copy and, if asked for, a second process for sync.
  int64_t started = NowNs();
  Check(Spawn(args) == 0, "cp");
  if (then_sync) {
    // Given file names, sync flushes just those files, which matches an fsync per file; without
    // names it would write out all that is pending on the machine.
    std::vector<std::string> sync_args = {"/bin/sync"};
    for (std::string_view name : GameFileList) sync_args.push_back((layout.cp_target / name).string());
    Check(Spawn(sync_args) == 0, "sync");
  }
  return NowNs() - started;
}

// Copier, bare loop and cp in turns, their order rotated each round; the
// copier's time is the benchmark's, the others and the ratios of the
// medians are counters.
void CopierAgainstCp(benchmark::State& state, const fs::path& source, bool with_fsync) {
  if (!cp_present) {
    // The error text ends up in the benchmark's result, and PrintRatioRow turns it into an
    // unmeasured row with that reason.
    state.SkipWithError("no /bin/cp");
    return;
  }
  // Global to the whole process, so it is set for this benchmark before the warm copy and put back
  // at the end; the next benchmark would otherwise inherit it.
  fsync_stubbed = !with_fsync;
  ClearDestinations();
  RunCopier(source);  // warm: page cache, code, folders
  std::vector<double> copier_ms, bare_ms, cp_ms;
  int round = 0;
  for (auto _ : state) {
    int64_t copier = 0;
    for (int turn = 0; turn < 3; ++turn) {
      ClearDestinations();
      // Round 0 runs copier, bare loop, cp; round 1 bare loop, cp, copier; round 2 cp, copier,
      // bare loop. Over three rounds each one takes each place once, so no contender always
      // profits from, or suffers under, what ran just before it.
      switch ((round + turn) % 3) {
        case 0:
          copier = RunCopier(source);
          copier_ms.push_back(static_cast<double>(copier) / 1e6);
          break;
        case 1:
          bare_ms.push_back(static_cast<double>(RunBareLoop(source, with_fsync)) / 1e6);
          break;
        default:
          cp_ms.push_back(static_cast<double>(RunCp(source, with_fsync)) / 1e6);
          break;
      }
    }
    ++round;
    // The benchmarks are registered with UseManualTime, so each iteration must report its time
    // here, in seconds; clearing folders and the other two contenders stay out of it.
    state.SetIterationTime(static_cast<double>(copier) / 1e9);
  }
  // Median sorts its vector, so from here on the samples no longer stand in the order of the
  // rounds.
  double copier_median = Median(copier_ms), bare_median = Median(bare_ms), cp_median = Median(cp_ms);
  state.counters["copier_ms"] = copier_median;
  state.counters["copier_p90_ms"] = Percentile(copier_ms, 0.9);
  state.counters["bare_ms"] = bare_median;
  state.counters["cp_ms"] = cp_median;
  state.counters["cp_p90_ms"] = Percentile(cp_ms, 0.9);
  // A quotient of medians, not a median of quotients: a copier median of 12 ms against 10 ms for
  // cp gives 1.2, just within the goal.
  state.counters["ratio"] = copier_median / cp_median;
  state.counters["bare_ratio"] = bare_median / cp_median;
  state.SetBytesProcessed(state.iterations() * BytesOf(source));
  fsync_stubbed = false;
  ClearDestinations();
}

// Allocations and file calls of one warm CopyGameFiles, after the drives
// were read (once per run).
void CountsOfOneCopy(benchmark::State& state, const fs::path& source) {
  // With the stub on, fsync calls are still counted but cost no wait for the disk.
  fsync_stubbed = true;
  // Besides warming up, this sets TargetDirectory and leaves InstallError at 0; the loop below
  // calls CopyGameFiles directly and relies on both.
  RunCopier(source);
  int pauses_before = QuietPauseCount();
  for (auto _ : state) {
    Check(chdir(source.c_str()) == 0, "chdir");
    ResetFilesForTest();
    FindEntry("TUNES.BIN");
    if (kernel_copy_refused) RefuseKernelCopyForTest();
    // Both counts start only now, after the reset and the FindEntry that reads the drives, so that
    // work is not charged to the copy.
    uint64_t before = AllocationCount();
    calls = {};
    CopyGameFiles();
    // The right side of an assignment is evaluated first, so the count is read before the counters
    // map can allocate an entry for it.
    state.counters["allocations"] = static_cast<double>(AllocationCount() - before);
  }
  // Worked out from the file sizes, not observed, which gives the calls counted below an
  // independent number to be divided by.
  state.counters["blocks"] = static_cast<double>(BlocksOf(source));
  state.counters["read"] = static_cast<double>(calls.read);
  state.counters["write"] = static_cast<double>(calls.write);
  state.counters["copy_file_range"] = static_cast<double>(calls.copy_file_range);
  state.counters["lseek"] = static_cast<double>(calls.lseek);
  state.counters["other_calls"] = static_cast<double>(calls.Total() - calls.Block());
  // A running difference over the whole loop, unlike calls, which is cleared in each iteration; it
  // describes one copy because the benchmark is registered with a single iteration.
  state.counters["pauses"] = QuietPauseCount() - pauses_before;
  fsync_stubbed = false;
  ClearDestinations();
}

// The paths in layout are read when the benchmark runs, not when it is registered before main, so
// LayOut has filled them by then.
void BM_CopierDemoNoFsync(benchmark::State& state) { CopierAgainstCp(state, layout.demo, false); }
void BM_CopierBigNoFsync(benchmark::State& state) { CopierAgainstCp(state, layout.big, false); }
void BM_CopierBigNoFsyncNoKernelCopy(benchmark::State& state) {
  kernel_copy_refused = true;
  CopierAgainstCp(state, layout.big, false);
  // Without this the as-built benchmarks and the counts that follow would also copy through the
  // buffer.
  kernel_copy_refused = false;
}
void BM_CopierDemoAsBuilt(benchmark::State& state) { CopierAgainstCp(state, layout.demo, true); }
void BM_CopierBigAsBuilt(benchmark::State& state) { CopierAgainstCp(state, layout.big, true); }
void BM_CopierCountsDemo(benchmark::State& state) { CountsOfOneCopy(state, layout.demo); }
void BM_CopierCountsBig(benchmark::State& state) { CountsOfOneCopy(state, layout.big); }

// The iteration count and the manual time become part of the benchmark's name, which main spells
// out to find the result. Changing 41 here alone would turn the row into an unmeasured one that
// says it did not run.
BENCHMARK(BM_CopierDemoNoFsync)->UseManualTime()->Iterations(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopierBigNoFsync)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopierBigNoFsyncNoKernelCopy)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopierDemoAsBuilt)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopierBigAsBuilt)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopierCountsDemo)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopierCountsBig)->Iterations(1)->Unit(benchmark::kMillisecond);

// at() throws for a counter that is absent, so this may be called only for a result without an
// error, as PrintRatioRow makes sure.
std::string RatioText(const BenchmarkResult& r) {
  return Format("%.2f", r.counters.at("ratio")) + " (medians: copier " + Format("%.2f", r.counters.at("copier_ms")) +
         " ms, cp " + Format("%.2f", r.counters.at("cp_ms")) + " ms; a bare read/write loop of 10000-byte blocks " +
         Format("%.2f", r.counters.at("bare_ms")) + " ms = " + Format("%.2f", r.counters.at("bare_ratio")) + " × cp)";
}

void PrintRatioRow(const char* name, const std::string& what) {
  const BenchmarkResult* r = FindResult(name);
  // Two cases lead here: no result under that name, for instance when a filter on the command line
  // left the benchmark out, and a benchmark that skipped itself with an error.
  if (!r || !r->error.empty()) {
    PrintUnmeasured("2", what, "≤ 1.2 × cp", r ? r->error : "did not run");
    return;
  }
  // The goal is checked on the unrounded ratio: 1.204 is printed as 1.20 and still misses it.
  PrintRow("2", what, RatioText(*r), "≤ 1.2 × cp", r->counters.at("ratio") <= 1.2);
}

// The files argument only appears in the text; the calls per block are shown for information and
// do not decide whether the goal is met.
void PrintCountsRow(const char* name, const std::string& what, long files) {
  const BenchmarkResult* r = FindResult(name);
  if (!r || !r->error.empty()) {
    PrintUnmeasured("2", what, "0 per block, 0 per file", r ? r->error : "did not run");
    return;
  }
  double allocations = r->counters.at("allocations");
  double blocks = r->counters.at("blocks");
  // The per-block figure divides all four block calls by the computed blocks: 10000 reads and
  // 10000 writes for 10000 blocks would show as 2.00.
  std::string measured = Format("%.0f", allocations) + " allocations for " + std::to_string(files) + " files and " +
                         Format("%.0f", blocks) + " blocks; per block " +
                         Format("%.2f", (r->counters.at("read") + r->counters.at("write") +
                                         r->counters.at("copy_file_range") + r->counters.at("lseek")) /
                                            blocks) +
                         " calls (copy_file_range " + Format("%.0f", r->counters.at("copy_file_range")) + ", read " +
                         Format("%.0f", r->counters.at("read")) + ", write " + Format("%.0f", r->counters.at("write")) +
                         ", lseek " + Format("%.0f", r->counters.at("lseek")) + "), " +
                         Format("%.0f", r->counters.at("other_calls")) + " other file calls";
  // No allocation in the whole copy implies none per block and none per file, so one comparison
  // settles both halves of the goal.
  PrintRow("2", what, measured, "0 per block, 0 per file", allocations == 0);
}

}  // namespace

extern "C" {
// With --wrap, the linker sends calls of read to __wrap_read and binds __real_read to the C
// library's function. A wrapper calling read itself would come back to itself without end. The C
// linkage keeps the names unmangled, as the linker expects them.
ssize_t __real_read(int fd, void* buffer, size_t n);
ssize_t __real_write(int fd, const void* buffer, size_t n);
off_t __real_lseek(int fd, off_t offset, int whence);
int __real_fsync(int fd);
int __real_openat(int dir_fd, const char* path, int flags, mode_t mode);
int __real_close(int fd);
int __real_fstat(int fd, struct stat* st);
int __real_fstatat(int dir_fd, const char* path, struct stat* st, int flags);
ssize_t __real_getdents64(int fd, void* buffer, size_t n);
ssize_t __real_copy_file_range(int in, off64_t* in_offset, int out, off64_t* out_offset, size_t n, unsigned flags);

// Counted before the call is passed on, so failed calls and the final read that finds the end of a
// file are included; the other wrappers work the same way.
ssize_t __wrap_read(int fd, void* buffer, size_t n) {
  ++calls.read;
  return __real_read(fd, buffer, n);
}
ssize_t __wrap_write(int fd, const void* buffer, size_t n) {
  ++calls.write;
  return __real_write(fd, buffer, n);
}
off_t __wrap_lseek(int fd, off_t offset, int whence) {
  ++calls.lseek;
  return __real_lseek(fd, offset, whence);
}
int __wrap_fsync(int fd) {
  ++calls.fsync;
  // The stub reports success, so the caller goes on as if the data had reached the disk.
  return fsync_stubbed ? 0 : __real_fsync(fd);
}
int __wrap_openat(int dir_fd, const char* path, int flags, mode_t mode) {
  ++calls.openat;
  return __real_openat(dir_fd, path, flags, mode);
}
int __wrap_close(int fd) {
  ++calls.close;
  return __real_close(fd);
}
int __wrap_fstat(int fd, struct stat* st) {
  ++calls.fstat;
  return __real_fstat(fd, st);
}
int __wrap_fstatat(int dir_fd, const char* path, struct stat* st, int flags) {
  ++calls.fstatat;
  return __real_fstatat(dir_fd, path, st, flags);
}
ssize_t __wrap_copy_file_range(int in, off64_t* in_offset, int out, off64_t* out_offset, size_t n, unsigned flags) {
  ++calls.copy_file_range;
  return __real_copy_file_range(in, in_offset, out, out_offset, n, flags);
}
ssize_t __wrap_getdents64(int fd, void* buffer, size_t n) {
  ++calls.getdents;
  return __real_getdents64(fd, buffer, n);
}
}

// The order matters: the benchmarks copy out of the folders LayOut makes, the rows read the
// results they leave behind, and BytesOf needs the sources, so the root is removed last.
int main(int argc, char** argv) {
  LayOut();
  StartConsole();
  RunGoogleBenchmarks(argc, argv);
  long demo_bytes = BytesOf(layout.demo);
  std::string demo =
      "Copier block loop, pauses stubbed, demo distribution (10 files, " + std::to_string(demo_bytes) + " bytes)";
  std::string big = "Copier block loop, pauses stubbed, demo distribution with a 100 MB TUNES.BIN";
  // The names must match the registrations character for character, suffixes included, as
  // FindResult looks results up by name.
  PrintRatioRow("BM_CopierDemoNoFsync/iterations:41/manual_time", demo + ", fsync stubbed, against cp");
  PrintRatioRow("BM_CopierBigNoFsync/iterations:11/manual_time", big + ", fsync stubbed, against cp");
  PrintRatioRow("BM_CopierBigNoFsyncNoKernelCopy/iterations:11/manual_time",
                big + ", fsync stubbed, kernel copy refused (read/write through the buffer), against cp");
  PrintRatioRow("BM_CopierDemoAsBuilt/iterations:11/manual_time",
                demo + ", with its fsync per file, against cp + sync");
  PrintRatioRow("BM_CopierBigAsBuilt/iterations:5/manual_time", big + ", with its fsync per file, against cp + sync");
  // The 10 is the number of names in GameFileList and has to follow it if the list changes.
  PrintCountsRow("BM_CopierCountsDemo/iterations:1", "Copier allocations and file calls, demo distribution", 10);
  PrintCountsRow("BM_CopierCountsBig/iterations:1", "Copier allocations and file calls, 100 MB set", 10);
  fs::remove_all(layout.root);
  return 0;
}
