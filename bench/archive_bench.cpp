// Installing straight from a ZIP of the demo kit against what an owner
// would do by hand: unzip it, then install from the folder.
//   archive_bench RUNS
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "bench/process.h"
#include "installer/game_files.h"
#include "tests/support/spawn.h"

namespace fs = std::filesystem;

namespace {

// Root of everything a run writes: the drive C and temporary folder handed to the installer, the
// key file, the sources and the ZIP. Timed builds its paths from it, so main must set it before
// the first Timed call.
fs::path work;

void Fail(const std::string& what) {
  std::fprintf(stderr, "archive_bench: %s\n", what.c_str());
  std::exit(1);
}

// A program run to its end with the keys of a default installation on
// standard input; its wall time in ns.
int64_t Timed(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
  spawn::Options options = {.program = program,
                            .arguments = args,
                            .cwd = cwd,
                            .clean = true,
                            .keep = {"PATH", "HOME", "LANG"},
                            .set = {{"HERO_CONSOLE", "script"},
                                    {"HERO_SOUND", "off"},
                                    {"HERO_DEMO_DIR", DEMO_DIR},
                                    {"HERO_DRIVE_C", (work / "c").string()},
                                    {"TMPDIR", (work / "tmp").string()}},
                            .in = spawn::OnFile((work / "keys").string()),
                            .out = spawn::Null(),
                            .err = spawn::Null()};
  // The clock spans start and exit of the process, so the by-hand side pays for two program starts
  // and the ZIP side for one.
  int64_t start = NowNs();
  spawn::Process child = spawn::Spawn(options);
  if (!child.started() || child.Wait() != 0) Fail(program + " failed");
  return NowNs() - start;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  if (access("/usr/bin/zip", X_OK) != 0 || access("/usr/bin/unzip", X_OK) != 0) {
    PrintUnmeasured("9", "Installing from a ZIP of the demo kit", "≤ 1.1 × (unzip + folder installation)",
                    "zip or unzip is not installed");
    return 0;
  }
  work = LayOutWork(DEMO_DIR, "archive");
  if (work.empty()) Fail("mkdtemp");
  fs::create_directories(work / "src" / "HHDEMO");
  fs::create_directories(work / "tmp");
  // The files go into a folder named HHDEMO, so the archive unpacks to that folder, which later
  // serves as the working directory of the folder installation.
  for (std::string_view name : GameFileList) {
    fs::copy_file(fs::path(DEMO_DIR) / std::string(name), work / "src" / "HHDEMO" / std::string(name));
  }
  {
    FILE* keys = std::fopen((work / "keys").c_str(), "w");
    if (!keys) Fail("keys");
    std::fputs("\r\r\r ", keys);
    std::fclose(keys);
  }
  std::string zip = (work / "HHDEMO.ZIP").string();
  // zip runs inside src and is given a relative name, so the entries are stored as HHDEMO/... and
  // not under the path of the work folder.
  spawn::Options make = {
      .program = "/usr/bin/zip", .arguments = {"-qr", zip, "HHDEMO"}, .cwd = (work / "src").string()};
  if (spawn::Spawn(make).Wait() != 0) Fail("zip");

  std::vector<double> archive_ms, by_hand_ms, ratios;
  // The bound is inclusive because round 0 is thrown away: RUNS of 20 makes 21 rounds and 20
  // samples.
  for (int i = 0; i <= runs; ++i) {
    // The target is removed before both installations of a round; otherwise the second would find
    // the files of the first and no longer be a new installation.
    fs::remove_all(work / "c" / "HERO");
    int64_t archive_ns = Timed(INSTALL_COMMAND, {zip}, work.string());
    fs::remove_all(work / "c" / "HERO");
    fs::remove_all(work / "unzipped");
    int64_t by_hand_ns = Timed("/usr/bin/unzip", {"-qq", "-o", zip, "-d", (work / "unzipped").string()}, work.string());
    by_hand_ns += Timed(INSTALL_COMMAND, {}, (work / "unzipped" / "HHDEMO").string());
    if (i == 0) continue;  // warms the caches
    archive_ms.push_back(archive_ns / 1e6);
    by_hand_ms.push_back(by_hand_ns / 1e6);
    // Each ratio pairs two times taken one after the other, so a slow spell of the machine tends
    // to hit both. For example, 110 ms against 100 ms gives 1.10, which still meets the goal.
    ratios.push_back(static_cast<double>(archive_ns) / static_cast<double>(by_hand_ns));
  }
  double ratio = Median(ratios);
  PrintRow("9",
           "Installing from a ZIP of the demo kit (`hopping-hero-install HHDEMO.ZIP`, script console) against "
           "`unzip` of it + the folder installation, run by run",
           Spread(ratios, "%.2f") + "; from the ZIP " + Spread(archive_ms, "%.1f") + " ms, by hand " +
               Spread(by_hand_ms, "%.1f") + " ms",
           "≤ 1.1", ratio <= 1.1);
  fs::remove_all(work);
  return 0;
}
