// A drive C and a starting directory in a fresh temporary folder, with a
// folder outside both; the file system read afresh for each test.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/dos_files.h"

class DriveTest : public ::testing::Test {
 protected:
  std::filesystem::path top, c, start, outside, saved_cwd;

  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path() / "dosdriveXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top = std::filesystem::canonical(pattern);
    c = top / "c";
    start = top / "start";
    outside = top / "outside";
    for (const auto& p : {c, start, outside}) std::filesystem::create_directory(p);
    for (char letter = 'A'; letter <= 'Z'; ++letter) unsetenv((std::string("HERO_DRIVE_") + letter).c_str());
    setenv("HERO_DRIVE_C", c.c_str(), 1);
    saved_cwd = std::filesystem::current_path();
    std::filesystem::current_path(start);
    ResetFilesForTest();
  }

  void TearDown() override {
    ResetFilesForTest();
    std::filesystem::current_path(saved_cwd);
    std::filesystem::remove_all(top);
  }
};
