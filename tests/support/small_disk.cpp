/*
 * Mounts and detaches tmpfs file systems inside a mount namespace private to the process. The
 * first MountSmallDisk call enters that namespace; later calls reuse its outcome, failure
 * included.
 */
#include "tests/support/small_disk.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "tests/support/scenario.h"

namespace scenario {

bool MountSmallDisk(const std::string& folder, const std::string& size) {
  static bool private_mounts = [] {
    if (unshare(CLONE_NEWNS) != 0) {
      // Without root: a user namespace of our own, with ourselves as its root.
      uid_t uid = geteuid();
      gid_t gid = getegid();
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
      // The kernel lets an unprivileged process write gid_map only after setgroups is denied.
      WriteFile("/proc/self/setgroups", "deny");
      WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    // Mounts may still be shared with the host's namespace; making them private recursively keeps
    // the tmpfs from spreading there.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  return private_mounts && mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

void UnmountSmallDisk(const std::string& folder) { umount2(folder.c_str(), MNT_DETACH); }

}  // namespace scenario
