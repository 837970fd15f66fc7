// HERO_CWD_FILE: the directory a program ends in, handed to the shell that
// started it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/files.h"
#include "platform/base/host_environment.h"
#include "platform/files/dos_files.h"
#include "platform/program/cwd_handoff.h"
#include "tests/platform/files/drive_fixture.h"
#include "tests/platform/files/host_files.h"

namespace fs = std::filesystem;

namespace {

// Drives C and D, the program started outside every drive.
using CwdHandoffTest = DriveTest;

TEST_F(CwdHandoffTest, WritesTheFinalDirectoryToHeroCwdFile) {
  fs::create_directory(d / "SUB");
  fs::path record = top / "cwd.txt";
  setenv("HERO_CWD_FILE", record.c_str(), 1);
  // The variable is changed three times here, and each change is followed by a reload before the
  // next handoff.
  LoadHostEnvironment();
  ASSERT_TRUE(ChangeDirectory("D:\\SUB"));
  HandOffDirectory();
  EXPECT_EQ(ReadHost(record), (d / "SUB").string() + "\n");

  // The folder "missing" is never created, so the record cannot be opened; the message must name
  // the path.
  setenv("HERO_CWD_FILE", (top / "missing" / "cwd.txt").c_str(), 1);
  LoadHostEnvironment();
  testing::internal::CaptureStderr();
  HandOffDirectory();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find((top / "missing" / "cwd.txt").string()), std::string::npos) << said;
  // The first newline is also the last character, so the message is exactly one line. Empty text
  // would pass this too, as both sides would be npos, but the search for the path rules it out.
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;

  unsetenv("HERO_CWD_FILE");
  LoadHostEnvironment();
  testing::internal::CaptureStderr();
  HandOffDirectory();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
