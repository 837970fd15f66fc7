// The game's ten files in an unpacked archive on Windows: its folders walked
// as the Linux walk does, a link or junction never followed but named.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "commands/hopping-hero-install/game_set_finder.h"
#include "installer/game_files.h"
#include "platform/files/wide_text_windows.h"

namespace unpack {

namespace {

constexpr int FolderDepthAtMost = 64;
constexpr size_t GameFileCount = sizeof GameFileList / sizeof GameFileList[0];

struct Walk {
  GameSets sets;
  size_t nearest_found = 0;
  // Tells a nearest folder without game files from no folder seen yet, as nearest_found is 0 in
  // both cases.
  bool have_nearest = false;
};

// Tallies one folder, then goes into its subfolders once the scan is closed, so no search handle
// stays open during the descent. A folder that cannot be scanned adds nothing.
void Visit(const std::wstring& path, const std::string& relative, int depth, Walk& walk) {
  WIN32_FIND_DATAW data;
  HANDLE scan = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (scan == INVALID_HANDLE_VALUE) return;
  bool found[GameFileCount] = {};
  std::vector<std::wstring> folders;
  do {
    std::wstring wide = data.cFileName;
    if (wide == L"." || wide == L"..") continue;
    std::string name = Utf8Of(wide);
    // Tested before the directory flag, because a junction carries both and would otherwise be
    // walked into.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      if (walk.sets.odd.empty()) walk.sets.odd = relative + name;
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      folders.push_back(wide);
    } else {
      for (size_t i = 0; i < GameFileCount; ++i) {
        // Marking by index counts a game file once, however many entries match it.
        if (_stricmp(name.c_str(), std::string(GameFileList[i]).c_str()) == 0) found[i] = true;
      }
    }
  } while (FindNextFileW(scan, &data));
  FindClose(scan);
  size_t count = 0;
  std::vector<std::string_view> missing;
  for (size_t i = 0; i < GameFileCount; ++i) {
    if (found[i]) ++count;
    if (!found[i]) missing.push_back(GameFileList[i]);
  }
  // Drops the separator at the end: "A\B\" becomes "A\B", while the top stays empty.
  std::string here = relative.empty() ? "" : relative.substr(0, relative.size() - 1);
  if (count == GameFileCount) walk.sets.full.push_back(here);
  // On a tie the folder visited first stays the nearest, and a folder is tallied before its
  // subfolders.
  if (count > walk.nearest_found || !walk.have_nearest) {
    walk.have_nearest = true;
    walk.nearest_found = count;
    walk.sets.nearest = here;
    walk.sets.missing = missing;
  }
  if (depth >= FolderDepthAtMost) return;
  for (const std::wstring& folder : folders)
    Visit(path + L"\\" + folder, relative + Utf8Of(folder) + "\\", depth + 1, walk);
}

}  // namespace

GameSets FindGameSets(const std::string& root) {
  Walk walk;
  Visit(WideOf(root), "", 0, walk);
  // When not even the root could be scanned, all the game's files count as missing.
  if (!walk.have_nearest) walk.sets.missing.assign(std::begin(GameFileList), std::end(GameFileList));
  std::sort(walk.sets.full.begin(), walk.sets.full.end());
  return walk.sets;
}

}  // namespace unpack
