// From an archive or disk image to the folder INSTALL runs in: recognised,
// listed and checked, unpacked into the private folder, the game's ten
// files found inside.
#pragma once
#include <string>
#include <string_view>

namespace unpack {

// given is the file as the user named it (for the messages), absolute the
// same file from anywhere. Returns 0 with the unpacked folder that holds
// the ten files (the private folder stays until RemoveUnpackFolder), or
// the exit code after telling on stderr why nothing is installed.
int UnpackGameArchive(std::string_view command, const std::string& given, const std::string& absolute,
                      std::string& game_folder);

}  // namespace unpack
