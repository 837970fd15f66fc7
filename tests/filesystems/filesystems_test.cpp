// The file systems owners keep DOS games on, one row each: a default
// installation, an installation over it, and a HEROCFG save. tmpfs always;
// ext4, xfs and btrfs images, overlayfs, FAT through fusefat, NTFS through
// ntfs-3g and a read-only squashfs kit (a CD) where the machine allows
// (root, loop devices, /dev/fuse). Every mount lies in this process's own
// mount namespace, in a folder of its own, and goes with the test.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/game_files.h"
#include "tests/support/scenario.h"

namespace fs = std::filesystem;
using scenario::ReadFile;
using scenario::WriteFile;

namespace {

const std::vector<std::string> GameFiles(std::begin(GameFileList), std::end(GameFileList));
const std::string Enter = "\r";
const std::string DefaultInstall = Enter + Enter + Enter + " ";
const std::string InstallOverIt = Enter + Enter + Enter + Enter + " ";
const std::string AcceptEverything = Enter + Enter + Enter + Enter + Enter + Enter;

// A private mount namespace, so nothing mounted here is seen elsewhere or
// outlives the test's processes. Empty, or why there is none.
std::string PrivateMounts(bool& as_root) {
  as_root = unshare(CLONE_NEWNS) == 0;
  if (!as_root) {
    // Without root a user namespace of our own still mounts a tmpfs.
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return "no mount namespace (needs root or user namespaces)";
    WriteFile("/proc/self/setgroups", "deny");
    WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "mounts cannot be made private";
  return "";
}

bool Run(const std::string& command) {
  return std::system(("PATH=/usr/sbin:/sbin:/usr/bin:/bin; " + command + " >/dev/null 2>&1").c_str()) == 0;
}

bool HasTool(const std::string& tool) { return Run("command -v " + tool); }

// One row's world: its mounts, undone in reverse order on every way out.
struct World {
  scenario::TempDir temp;
  std::string kit = temp.Sub("kit");
  std::string c;       // drive C's folder
  std::string source;  // where INSTALL starts, the kit or a copy of it
  std::string skip;    // why the row cannot run here
  std::vector<std::string> mounts;

  World() {
    for (size_t i = 0; i < GameFiles.size(); ++i) {
      std::string bytes(4000 + i * 1500, '\0');
      for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>((b * 131 + i * 17 + b / 251) & 0xFF);
      WriteFile(kit + "/" + GameFiles[i], bytes);
    }
    source = kit;
  }
  ~World() {
    for (auto m = mounts.rbegin(); m != mounts.rend(); ++m)
      if (umount2(m->c_str(), 0) != 0) umount2(m->c_str(), MNT_DETACH);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  bool Need(bool ok, const std::string& why) {
    if (!ok && skip.empty()) skip = why;
    return ok && skip.empty();
  }
  // Mounts with the command; the folder counts as mounted only when it is one.
  bool MountBy(const std::string& command, const std::string& folder, const std::string& what) {
    if (!Need(Run(command), what + " cannot be mounted here (" + command + " failed)")) return false;
    mounts.push_back(folder);
    return true;
  }
  // An image of size in a file of the row's own, made by mkfs and mounted by loop.
  bool LoopImage(const std::string& type, const std::string& size, const std::string& mkfs) {
    std::string tool = mkfs.substr(0, mkfs.find(' '));
    if (!Need(access("/dev/loop-control", F_OK) == 0, "no loop devices here")) return false;
    if (!Need(HasTool(tool), tool + " is not installed")) return false;
    std::string image = temp.path + "/" + type + ".img";
    c = temp.Sub("mnt-" + type);
    if (!Need(Run("truncate -s " + size + " " + image + " && " + mkfs + " " + image), mkfs + " failed")) return false;
    return MountBy("mount -t " + type + " -o loop " + image + " " + c, c, type);
  }
  bool FuseImage(const std::string& mkfs, const std::string& daemon, const std::string& options) {
    std::string tool = mkfs.substr(0, mkfs.find(' '));
    if (!Need(access("/dev/fuse", F_OK) == 0, "no /dev/fuse here")) return false;
    if (!Need(HasTool(tool) && HasTool(daemon), tool + " or " + daemon + " is not installed")) return false;
    std::string image = temp.path + "/" + daemon + ".img";
    c = temp.Sub("mnt-" + daemon);
    if (!Need(Run("truncate -s 32M " + image + " && " + mkfs + " " + image), mkfs + " failed")) return false;
    // The daemon goes to the background once the file system is mounted.
    return MountBy(daemon + " " + options + " " + image + " " + c, c, daemon);
  }
};

struct Row {
  const char* name;
  bool needs_root;
  std::function<void(World&)> arrange;
};

const Row Rows[] = {
    {"tmpfs", false,
     [](World& w) {
       w.c = w.temp.Sub("tmpfs");
       if (w.Need(mount("tmpfs", w.c.c_str(), "tmpfs", 0, "size=16m") == 0, "tmpfs cannot be mounted here"))
         w.mounts.push_back(w.c);
     }},
    {"ext4", true, [](World& w) { w.LoopImage("ext4", "16M", "mkfs.ext4 -q -F"); }},
    {"xfs", true, [](World& w) { w.LoopImage("xfs", "300M", "mkfs.xfs -q -f"); }},
    {"btrfs", true, [](World& w) { w.LoopImage("btrfs", "128M", "mkfs.btrfs -q -f"); }},
    {"overlayfs", true,
     [](World& w) {
       std::string lower = w.temp.Sub("lower"), upper = w.temp.Sub("upper"), work = w.temp.Sub("work");
       w.c = w.temp.Sub("overlay");
       std::string options = "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work;
       if (w.Need(mount("overlay", w.c.c_str(), "overlay", 0, options.c_str()) == 0,
                  "overlayfs cannot be mounted here"))
         w.mounts.push_back(w.c);
     }},
    {"FAT through fusefat", true, [](World& w) { w.FuseImage("mkfs.vfat", "fusefat", "-o rw+"); }},
    {"NTFS through ntfs-3g", true, [](World& w) { w.FuseImage("mkfs.ntfs -F -Q -q", "ntfs-3g", ""); }},
    {"squashfs kit (a CD), tmpfs drive", true,
     [](World& w) {
       if (!w.Need(HasTool("mksquashfs"), "mksquashfs is not installed")) return;
       if (!w.Need(access("/dev/loop-control", F_OK) == 0, "no loop devices here")) return;
       std::string image = w.temp.path + "/kit.sqfs";
       if (!w.Need(Run("mksquashfs " + w.kit + " " + image + " -quiet -noappend"), "mksquashfs failed")) return;
       w.source = w.temp.Sub("cd");
       if (!w.MountBy("mount -t squashfs -o loop,ro " + image + " " + w.source, w.source, "squashfs")) return;
       w.c = w.temp.Sub("tmpfs");
       if (w.Need(mount("tmpfs", w.c.c_str(), "tmpfs", 0, "size=16m") == 0, "tmpfs cannot be mounted here"))
         w.mounts.push_back(w.c);
     }},
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class FileSystems : public ::testing::TestWithParam<Row> {};

// The ten files as the kit has them, and nothing else in the game folder.
void ExpectInstalled(const World& w, const std::string& when) {
  SCOPED_TRACE(when);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(w.c + "/HERO")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = GameFiles;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected) << "nothing hidden or half-written left";
  for (const std::string& name : GameFiles)
    EXPECT_TRUE(ReadFile(w.c + "/HERO/" + name) == ReadFile(w.kit + "/" + name)) << name << " byte for byte";
}

TEST_P(FileSystems, InstallInstallOverItAndSave) {
  const Row& row = GetParam();
  bool as_root = false;
  static const std::string no_namespace = PrivateMounts(as_root);
  static const bool root = as_root;
  if (!no_namespace.empty()) GTEST_SKIP() << no_namespace;
  if (row.needs_root && !root) GTEST_SKIP() << "loop devices and these mounts need root";
  World w;
  row.arrange(w);
  if (!w.skip.empty()) GTEST_SKIP() << w.skip;

  auto install = [&w](const std::string& keys) {
    return scenario::RunProgram({.program = INSTALL_BINARY,
                                 .keys = keys,
                                 .cwd = w.source,
                                 .env = {{"HERO_DRIVE_C", w.c}, {"HERO_OUTCOME_EXIT", "1"}}});
  };
  scenario::Run first = install(DefaultInstall);
  ASSERT_EQ(first.exitCode, 0) << "the installation's outcome " << first.err;
  ExpectInstalled(w, "a default installation");

  scenario::Run over = install(InstallOverIt);
  ASSERT_EQ(over.exitCode, 0) << "the installation's outcome over it " << over.err;
  ExpectInstalled(w, "an installation over it");

  const std::string shapes = w.c + "/HERO/SHAPES.BIN";
  const std::string before = ReadFile(shapes);
  scenario::Run save = scenario::RunProgram(
      {.program = HEROCFG_BINARY, .keys = AcceptEverything, .cwd = w.c + "/HERO", .env = {{"HERO_FM", "emulated"}}});
  EXPECT_EQ(save.exitCode, 0) << save.err;
  EXPECT_EQ(save.FinalScreen().Row(2), "Type HH to start the game ...");
  const std::string after = ReadFile(shapes);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_NE(after, before) << "the record written";
}

// The install command, when the drive cannot take the game: a full disk
// told with the room left and what is there, a read-only drive as such.
TEST(FileSystemWords, AFullDiskAndAReadOnlyDriveAreToldAsSuch) {
  bool as_root = false;
  static const std::string no_namespace = PrivateMounts(as_root);
  if (!no_namespace.empty()) GTEST_SKIP() << no_namespace;
  struct Case {
    const char* name;
    unsigned long flags;
    const char* options;
  };
  for (const Case& c : {Case{"a full disk", 0, "size=40k"}, Case{"a read-only drive", MS_RDONLY, "size=1m"}}) {
    SCOPED_TRACE(c.name);
    World w;
    w.c = w.temp.Sub("small");
    ASSERT_EQ(mount("tmpfs", w.c.c_str(), "tmpfs", c.flags, c.options), 0);
    w.mounts.push_back(w.c);
    scenario::Run run = scenario::RunProgram({.program = INSTALL_COMMAND,
                                              .keys = DefaultInstall,
                                              .cwd = w.kit,
                                              .env = {{"HERO_DRIVE_C", w.c}, {"HERO_DEMO_DIR", DEMO_DIR}},
                                              .traced = false});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    if (c.flags == MS_RDONLY) {
      EXPECT_EQ(run.err, "hopping-hero-install: nothing was installed: drive C: (" + w.c + ") is read-only\n");
      continue;
    }
    size_t there = 0;
    for (const auto& entry : fs::directory_iterator(w.c + "/HERO")) there += entry.path().filename().string()[0] != '.';
    ASSERT_LT(there, GameFiles.size());
    const std::string first =
        "hopping-hero-install: the game was not installed completely (a file could not be "
        "created): " +
        GameFiles[there] + " could not be written in " + w.c + "/HERO: the disk is full (";
    EXPECT_EQ(run.err.rfind(first, 0), 0u) << run.err;
    size_t rest = 0;
    for (size_t i = there; i < GameFiles.size(); ++i) rest += fs::file_size(w.kit + "/" + GameFiles[i]);
    EXPECT_NE(run.err.find(" left for you in " + w.c + "/HERO; the files still to copy need " +
                           std::to_string(rest / 1024) + " KiB)\n" + std::to_string(there) +
                           " of the game's 10 files are there; make room, then run hopping-hero-install again to "
                           "finish it.\n"),
              std::string::npos)
        << run.err;
  }
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (const char* at = info.param.name; *at && *at != ' '; ++at) name += std::isalnum(*at) ? *at : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, FileSystems, ::testing::ValuesIn(Rows), RowName);

}  // namespace
