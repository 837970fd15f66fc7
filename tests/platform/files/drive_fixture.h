// Drives C and D and a starting directory in a fresh temporary folder, with
// a folder outside all of them; the file system read afresh for each test,
// as a program started in the starting directory reads it.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/dos_files.h"

class DriveTest : public ::testing::Test {
 protected:
  std::filesystem::path top, c, d, start, outside, saved_cwd;

  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path() / "dosdriveXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top = std::filesystem::canonical(pattern);
    c = top / "c";
    d = top / "d";
    start = top / "start";
    outside = top / "outside";
    for (const auto& p : {c, d, start, outside}) std::filesystem::create_directory(p);
    for (char letter = 'A'; letter <= 'Z'; ++letter) unsetenv((std::string("HERO_DRIVE_") + letter).c_str());
    unsetenv("HERO_CWD_FILE");
    setenv("HERO_DRIVE_C", c.c_str(), 1);
    setenv("HERO_DRIVE_D", d.c_str(), 1);
    saved_cwd = std::filesystem::current_path();
    StartIn(start);
  }

  void TearDown() override {
    unsetenv("HERO_CWD_FILE");
    ResetFilesForTest();
    std::filesystem::current_path(saved_cwd);
    std::filesystem::remove_all(top);
  }

  // Runs the next operations as a program started in folder.
  void StartIn(const std::filesystem::path& folder) {
    std::filesystem::current_path(folder);
    ResetFilesForTest();
  }
};
