// A small file system for a test to fill: a tmpfs mounted in a private
// mount namespace of the test process, which vanishes with the process.
#pragma once
#include <string>

namespace scenario {

// Mounts a tmpfs of size ("256k") on folder. False where the host allows
// no private mounts (neither root nor user namespaces).
bool MountSmallDisk(const std::string& folder, const std::string& size);

// Takes it away again, as a test ends.
void UnmountSmallDisk(const std::string& folder);

}  // namespace scenario
