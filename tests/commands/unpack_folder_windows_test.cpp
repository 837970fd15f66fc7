// The private folder on Windows: below the user's temporary folder, named
// so the next run knows it, and gone with everything below it, read-only
// files too. (Its access list, the owner's alone, is not kept by wine on
// the build machine's file system: that is written down, not tested.)
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands/hopping-hero-install/unpack_folder.h"
#include "platform/files/wide_text_windows.h"

namespace fs = std::filesystem;

namespace {

TEST(UnpackFolderOnWindows, LiesBelowTempAndGoesWithAllBelowIt) {
  std::string folder;
  ASSERT_TRUE(unpack::MakeUnpackFolder(folder));
  fs::path path = fs::path(WideOf(folder));
  EXPECT_EQ(path.parent_path().wstring() + L"\\", fs::temp_directory_path().wstring());
  EXPECT_EQ(path.filename().string().rfind("hopping-hero-unpack.", 0), 0u) << folder;
  fs::create_directories(path / "files" / "HERO");
  std::ofstream(path / "files" / "HERO" / "HH.EXE") << "game";
  SetFileAttributesW((path / "files" / "HERO" / "HH.EXE").c_str(), FILE_ATTRIBUTE_READONLY);
  // Standing in it, as the command does while INSTALL runs there.
  ASSERT_TRUE(SetCurrentDirectoryW((path / "files" / "HERO").c_str()));
  unpack::RemoveUnpackFolder();
  EXPECT_FALSE(fs::exists(path));
  // Nothing is left to remove a second time.
  unpack::RemoveUnpackFolder();
}

}  // namespace
