// HERO_CWD_FILE: the directory a program ends in, handed to the shell that
// started it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/files.h"
#include "platform/base/settings.h"
#include "platform/files/dos_files.h"
#include "platform/program/cwd_handoff.h"

namespace fs = std::filesystem;

namespace {

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Drive D in a fresh folder, the program started outside every drive.
class CwdHandoffTest : public ::testing::Test {
 protected:
  fs::path top, d, start;
  fs::path saved_cwd;

  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "cwdhandoffXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top = fs::canonical(pattern);
    d = top / "d";
    start = top / "start";
    for (const fs::path& p : {d, start}) fs::create_directory(p);
    for (char letter = 'A'; letter <= 'Z'; ++letter) unsetenv((std::string("HERO_DRIVE_") + letter).c_str());
    unsetenv("HERO_CWD_FILE");
    setenv("HERO_DRIVE_C", (top / "c").c_str(), 1);
    setenv("HERO_DRIVE_D", d.c_str(), 1);
    fs::create_directory(top / "c");
    saved_cwd = fs::current_path();
    fs::current_path(start);
    ResetFilesForTest();
  }

  void TearDown() override {
    unsetenv("HERO_CWD_FILE");
    ResetFilesForTest();
    fs::current_path(saved_cwd);
    fs::remove_all(top);
  }
};

TEST_F(CwdHandoffTest, WritesTheFinalDirectoryToHeroCwdFile) {
  fs::create_directory(d / "SUB");
  fs::path record = top / "cwd.txt";
  setenv("HERO_CWD_FILE", record.c_str(), 1);
  LoadSettings();
  ASSERT_TRUE(ChangeDirectory("D:\\SUB"));
  HandOffDirectory();
  EXPECT_EQ(ReadHost(record), (d / "SUB").string() + "\n");

  setenv("HERO_CWD_FILE", (top / "missing" / "cwd.txt").c_str(), 1);
  LoadSettings();
  testing::internal::CaptureStderr();
  HandOffDirectory();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find((top / "missing" / "cwd.txt").string()), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;

  unsetenv("HERO_CWD_FILE");
  LoadSettings();
  testing::internal::CaptureStderr();
  HandOffDirectory();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
