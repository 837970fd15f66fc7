/*
 * Builds the folders a test starts from: the constructor prepares the outside folder, MakeKit
 * writes generated sources and remembers them for comparison, and Settings passes the paths on as
 * environment variables.
 */
#include "tests/support/drive_world.h"

#include <filesystem>
#include <iterator>

#include "installer/game_files.h"

namespace scenario {

const std::vector<std::string> GameFiles(std::begin(GameFileList), std::end(GameFileList));

std::string Pattern(size_t size, int seed) {
  std::string out(size, '\0');
  // Adding i / 251 keeps the bytes from repeating every 256: with seed 0, byte 0 is 0 but byte 256
  // is 1.
  for (size_t i = 0; i < size; ++i)
    out[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed) * 17 + i / 251) & 0xFF);
  return out;
}

DriveWorld::DriveWorld() {
  WriteFile(outside + "/SECRET.TXT", "secret");
  // Taken after SECRET.TXT is written, so that file doesn't count as a change.
  outsideBefore = FolderTree(outside);
}

void DriveWorld::MakeKit(const std::vector<size_t>& sizes, int seed) {
  kit = temp.Sub("kit");
  sources.clear();
  for (size_t i = 0; i < GameFiles.size(); ++i) {
    sources.push_back(Pattern(sizes.at(i), seed + static_cast<int>(i)));
    WriteFile(kit + "/" + GameFiles[i], sources.back());
  }
}

void DriveWorld::OldInstallation() const {
  std::filesystem::create_directory(c + "/HERO");
  for (const std::string& name : GameFiles) WriteFile(c + "/HERO/" + name, "old " + name);
}

std::vector<std::pair<std::string, std::string>> DriveWorld::Settings() const {
  return {
      {"HERO_DRIVE_C", c}, {"HERO_DRIVE_D", d}, {"HERO_DRIVE_E", temp.path + "/missing"}, {"HERO_CWD_FILE", cwdFile}};
}

}  // namespace scenario
