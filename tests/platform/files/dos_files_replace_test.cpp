// What a replaced file keeps (owner, group, mode, ACL, user attributes),
// the hidden files of programs that ended without tidying up, and sources
// whose length says nothing of their contents.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace std::string_literals;

#include <gtest/gtest.h>

#include "kit/files.h"
#include "platform/files/dos_files.h"
#include "tests/platform/files/drive_fixture.h"
#include "tests/platform/files/host_files.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t GamesUid = 5;
constexpr gid_t GamesGid = 60;
constexpr uid_t NobodyUid = 65534;
constexpr gid_t NobodyGid = 65534;

bool Replace(const char* name, const std::string& bytes) {
  FileHandle f = CreateFile(name);
  bool done = f != NoFile && WriteBlock(f, bytes.data(), static_cast<int32_t>(bytes.size())) && CloseFile(f);
  return TakeIoStatus() == 0 && done;
}

struct stat StatOf(const fs::path& path) {
  struct stat st = {};
  lstat(path.c_str(), &st);
  return st;
}

std::string Xattr(const fs::path& path, const char* name) {
  char value[256];
  ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? "<none>" : std::string(value, static_cast<size_t>(size));
}

// An access ACL as the kernel stores it: rw for the owner and for nobody,
// r for the group, nothing for others.
std::string AclGivingNobodyReadWrite() {
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 6, NobodyUid}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
  uint32_t version = 2;
  std::string acl(reinterpret_cast<const char*>(&version), 4);
  acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return acl;
}

using ReplaceTest = DriveTest;

TEST_F(ReplaceTest, AReplacedFileKeepsOwnerGroupAndSetIdBitsWhereTheyCanBeKept) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  for (mode_t mode : {04755, 02750, 06711, 0640}) {
    SCOPED_TRACE(mode);
    WriteHost(c / "HEROCFG.EXE", "old");
    ASSERT_EQ(chown((c / "HEROCFG.EXE").c_str(), GamesUid, GamesGid), 0);
    ASSERT_EQ(chmod((c / "HEROCFG.EXE").c_str(), mode), 0);
    ASSERT_TRUE(Replace("C:\\HEROCFG.EXE", "new"));
    struct stat st = StatOf(c / "HEROCFG.EXE");
    EXPECT_EQ(st.st_uid, GamesUid);
    EXPECT_EQ(st.st_gid, GamesGid);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(ReadHost(c / "HEROCFG.EXE"), "new");
  }
}

// In a child that is nobody: replaces C:\HEROCFG.EXE, owned by games.
[[noreturn]] void ReplaceAsNobody() {
  if (setgroups(0, nullptr) != 0 || setgid(NobodyGid) != 0 || setuid(NobodyUid) != 0) std::_Exit(2);
  ResetFilesForTest();
  std::_Exit(Replace("C:\\HEROCFG.EXE", "new") ? 0 : 1);
}

TEST_F(ReplaceTest, WhereOwnerOrGroupCannotBeKeptTheirSetIdBitGoes) {
  if (geteuid() != 0) GTEST_SKIP() << "a file of another owner to replace needs root to lay out";
  for (const fs::path& p : {top, c}) chmod(p.c_str(), 0777);
  WriteHost(c / "HEROCFG.EXE", "old");
  ASSERT_EQ(chown((c / "HEROCFG.EXE").c_str(), GamesUid, GamesGid), 0);
  ASSERT_EQ(chmod((c / "HEROCFG.EXE").c_str(), 06777), 0);
  EXPECT_EXIT(ReplaceAsNobody(), testing::ExitedWithCode(0), "");
  struct stat st = StatOf(c / "HEROCFG.EXE");
  EXPECT_EQ(st.st_uid, NobodyUid);
  EXPECT_EQ(st.st_gid, NobodyGid);
  EXPECT_EQ(st.st_mode & 07777, 0777u) << "never a setuid program of a new owner, never more than it had";
  EXPECT_EQ(ReadHost(c / "HEROCFG.EXE"), "new");
}

TEST_F(ReplaceTest, AReplacedFileKeepsItsAclAndUserAttributes) {
  WriteHost(c / "README.DOC", "old");
  const std::string acl = AclGivingNobodyReadWrite();
  if (setxattr((c / "README.DOC").c_str(), "user.origin", "kit", 3, 0) != 0 ||
      setxattr((c / "README.DOC").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "the temporary folder's file system has no user attributes or ACLs: " << strerror(errno);
  const mode_t mode = StatOf(c / "README.DOC").st_mode & 07777;
  ASSERT_TRUE(Replace("C:\\README.DOC", "new"));
  EXPECT_EQ(Xattr(c / "README.DOC", "user.origin"), "kit");
  EXPECT_EQ(Xattr(c / "README.DOC", "system.posix_acl_access"), acl);
  EXPECT_EQ(StatOf(c / "README.DOC").st_mode & 07777, mode);

  // A file without an ACL gets none from the folder's default on the way.
  WriteHost(c / "ORDER.DOC", "old");
  chmod((c / "ORDER.DOC").c_str(), 0640);
  ASSERT_EQ(setxattr(c.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
  ASSERT_TRUE(Replace("C:\\ORDER.DOC", "new"));
  EXPECT_EQ(Xattr(c / "ORDER.DOC", "system.posix_acl_access"), "<none>");
  EXPECT_EQ(StatOf(c / "ORDER.DOC").st_mode & 07777, 0640u);
}

// The process id of a child that has ended.
pid_t EndedProcess() {
  pid_t pid = fork();
  if (pid == 0) std::_Exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(ReplaceTest, HiddenFilesOfProgramsThatEndedGoAtTheNextCreationInTheirFolder) {
  const std::string ended = std::to_string(EndedProcess());
  const std::string running = std::to_string(getppid());
  fs::create_directory(c / "HERO");
  for (const std::string& name :
       {".hero-" + ended + "-0.new", ".hero-" + ended + "-17.new", ".hero-" + running + "-0.new",
        ".hero-" + ended + "-0.new.txt", ".hero-" + ended + ".new", ".hero-x-0.new"s})
    WriteHost(c / "HERO" / name, "half");
  fs::create_directory(c / "HERO" / (".hero-" + ended + "-1.new"));
  WriteHost(c / (".hero-" + ended + "-0.new"), "another folder's");

  ASSERT_TRUE(Replace("C:\\HERO\\TUNES.BIN", "tunes"));
  EXPECT_EQ(Listing(c / "HERO"), (std::set<std::string>{".hero-" + running + "-0.new", ".hero-" + ended + "-0.new.txt",
                                                        ".hero-" + ended + ".new", ".hero-x-0.new",
                                                        ".hero-" + ended + "-1.new", "TUNES.BIN"}));
  EXPECT_TRUE(fs::exists(c / (".hero-" + ended + "-0.new")));
}

// Only what this program's writers could have left: the user's own file,
// named as a writer names it after a pid the host can give, and held by no
// writer (one in another pid namespace or on another machine sharing the
// folder, whose pid looks gone here, keeps a lock on it).
TEST_F(ReplaceTest, OnlyTheUsersOwnUnheldLeftoversGo) {
  const std::string ended = std::to_string(EndedProcess());
  fs::create_directory(c / "HERO");
  const fs::path folder = c / "HERO";
  const std::string own = ".hero-" + ended + "-3.new", others = ".hero-" + ended + "-4.new",
                    held = ".hero-" + ended + "-5.new";
  const std::vector<std::string> kept = {".hero-99999999-0.new",
                                         ".hero-0" + ended + "-0.new",
                                         ".hero-" + ended + "-01.new",
                                         ".hero-" + ended + "-99999999999.new",
                                         ".hero-0-0.new",
                                         others,
                                         held};
  for (const std::string& name : kept) WriteHost(folder / name, "the user's");
  WriteHost(folder / own, "half");
  ASSERT_EQ(chown((folder / others).c_str(), NobodyUid, NobodyGid), 0) << strerror(errno);

  // The writer of the held file, alive and holding it.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t writer = fork();
  if (writer == 0) {
    close(ready[0]);
    close(done[1]);
    int fd = open((folder / held).c_str(), O_WRONLY);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    char byte = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    (void)!read(done[0], &byte, 1);
    std::_Exit(0);
  }
  close(ready[1]);
  close(done[0]);
  char locked = 0;
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');

  ASSERT_TRUE(Replace("C:\\HERO\\TUNES.BIN", "tunes"));
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert("TUNES.BIN");
  EXPECT_EQ(Listing(folder), expected);

  // Once its writer is gone the file is a leftover like any other.
  close(done[1]);
  waitpid(writer, nullptr, 0);
  close(ready[0]);
  ASSERT_TRUE(Replace("C:\\HERO\\LAYERS.BIN", "layers"));
  EXPECT_FALSE(fs::exists(folder / held));
  EXPECT_TRUE(fs::exists(folder / others));
}

// A source the system gives no true length for (a link to a file in /proc)
// is not read at all, rather than copied as the empty file its length says.
TEST_F(ReplaceTest, ASourceWhoseLengthIsNotItsContentsDoesNotOpen) {
  fs::create_symlink("/proc/self/status", start / "TUNES.BIN");
  EXPECT_EQ(OpenForReading("TUNES.BIN"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);

  WriteHost(start / "EMPTY.BIN", "");
  FileHandle f = OpenForReading("EMPTY.BIN");
  ASSERT_NE(f, NoFile);
  EXPECT_EQ(FileLength(f), 0);
  EXPECT_TRUE(CloseFile(f));
  EXPECT_EQ(TakeIoStatus(), 0);
}

}  // namespace
