// Created files on file systems that lack a rename without replacement or
// hard links (FAT through FUSE), and the folder synced once a name is in
// place. The system calls in question are stood in for here, so each
// file system's answer can be given on any machine.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/files.h"
#include "platform/files/dos_files.h"
#include "tests/platform/files/drive_fixture.h"
#include "tests/platform/files/host_files.h"

namespace fs = std::filesystem;

namespace {

// What the stand-ins answer: 0 passes the call on.
int no_replace_errno = 0;   // renameat2 with RENAME_NOREPLACE
int link_errno = 0;         // linkat
int folder_sync_errno = 0;  // fsync of a directory
// Names put in place and folders synced, in order: "rename NAME", "sync INODE".
std::vector<std::string> events;

}  // namespace

extern "C" int renameat2(int from_fd, const char* from, int to_fd, const char* to, unsigned flags) noexcept {
  if ((flags & RENAME_NOREPLACE) && no_replace_errno != 0) {
    errno = no_replace_errno;
    return -1;
  }
  int result = static_cast<int>(syscall(SYS_renameat2, from_fd, from, to_fd, to, flags));
  if (result == 0) events.push_back(std::string("rename ") + to);
  return result;
}

extern "C" int renameat(int from_fd, const char* from, int to_fd, const char* to) noexcept {
  return renameat2(from_fd, from, to_fd, to, 0);
}

extern "C" int linkat(int from_fd, const char* from, int to_fd, const char* to, int flags) noexcept {
  if (link_errno != 0) {
    errno = link_errno;
    return -1;
  }
  int result = static_cast<int>(syscall(SYS_linkat, from_fd, from, to_fd, to, flags));
  if (result == 0) events.push_back(std::string("rename ") + to);
  return result;
}

extern "C" int fsync(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    if (folder_sync_errno != 0) {
      errno = folder_sync_errno;
      return -1;
    }
    events.push_back("sync " + std::to_string(st.st_ino));
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

class DurabilityTest : public DriveTest {
 protected:
  void TearDown() override {
    no_replace_errno = link_errno = folder_sync_errno = 0;
    events.clear();
    DriveTest::TearDown();
  }
  std::string SyncOf(const fs::path& folder) {
    struct stat st;
    stat(folder.c_str(), &st);
    return "sync " + std::to_string(st.st_ino);
  }
};

// What each kind of file system answers when the rename may not replace.
struct NoReplaceCase {
  const char* system;
  int no_replace_errno;
  int link_errno;
};
constexpr NoReplaceCase NoReplaceCases[] = {
    {"FAT through FUSE: neither the flag nor hard links", EINVAL, EPERM},
    {"no flag, hard links", EINVAL, 0},
    {"an old kernel, no hard links", ENOSYS, EOPNOTSUPP},
    {"the flag", 0, 0},
};

TEST_F(DurabilityTest, NewFilesTakeTheirNamesWhateverTheFileSystemOffers) {
  for (const NoReplaceCase& row : NoReplaceCases) {
    SCOPED_TRACE(row.system);
    fs::remove_all(c);
    fs::create_directory(c);
    ResetFilesForTest();
    no_replace_errno = row.no_replace_errno;
    link_errno = row.link_errno;
    FileHandle f = CreateFile("C:\\NEW.TXT");
    ASSERT_NE(f, NoFile);
    ASSERT_TRUE(WriteBlock(f, "new", 3));
    EXPECT_TRUE(CloseFile(f));
    EXPECT_EQ(TakeIoStatus(), 0);
    EXPECT_EQ(ReadHost(c / "NEW.TXT"), "new");
    EXPECT_EQ(Listing(c), std::set<std::string>{"NEW.TXT"});

    // A name another program took meanwhile stays theirs.
    FileHandle late = CreateFile("C:\\LATE.TXT");
    ASSERT_NE(late, NoFile);
    WriteHost(c / "LATE.TXT", "theirs");
    ASSERT_TRUE(WriteBlock(late, "mine", 4));
    EXPECT_FALSE(CloseFile(late));
    EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
    EXPECT_EQ(ReadHost(c / "LATE.TXT"), "theirs");
    EXPECT_EQ(Listing(c), (std::set<std::string>{"LATE.TXT", "NEW.TXT"}));
  }
}

TEST_F(DurabilityTest, TheFolderIsSyncedAfterEachNameIsInPlace) {
  ASSERT_TRUE(MakeDirectory("C:\\HERO"));
  EXPECT_EQ(events, std::vector<std::string>{SyncOf(c)}) << "the new folder's name";
  events.clear();
  WriteHost(c / "HERO" / "OLD.TXT", "old");
  for (const char* name : {"C:\\HERO\\NEW.TXT", "C:\\HERO\\OLD.TXT"}) {
    FileHandle f = CreateFile(name);
    ASSERT_NE(f, NoFile);
    ASSERT_TRUE(WriteBlock(f, "new", 3));
    ASSERT_TRUE(CloseFile(f));
  }
  const std::string folder = SyncOf(c / "HERO");
  EXPECT_EQ(events, (std::vector<std::string>{"rename NEW.TXT", folder, "rename OLD.TXT", folder}));
}

// A folder that cannot be synced fails the close: the installer then
// reports the file as not written, never a success that a power cut undoes.
TEST_F(DurabilityTest, AFolderThatCannotBeSyncedFailsTheClose) {
  folder_sync_errno = EIO;
  FileHandle f = CreateFile("C:\\NEW.TXT");
  ASSERT_NE(f, NoFile);
  ASSERT_TRUE(WriteBlock(f, "new", 3));
  EXPECT_FALSE(CloseFile(f));
  EXPECT_EQ(TakeIoStatus(), DosWriteFault);
  EXPECT_FALSE(MakeDirectory("C:\\HERO"));
  EXPECT_EQ(TakeIoStatus(), DosWriteFault);

  // A file system that has nothing to sync (EINVAL) is no failure.
  folder_sync_errno = EINVAL;
  f = CreateFile("C:\\OTHER.TXT");
  ASSERT_NE(f, NoFile);
  EXPECT_TRUE(CloseFile(f));
  EXPECT_EQ(TakeIoStatus(), 0);
}

}  // namespace
