#include "platform/files/kept_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dos {

namespace {

constexpr const char* AccessAcl = "system.posix_acl_access";

// The most a list of names or one value may take (the kernel's own limit).
constexpr size_t AttributeSize = 65536;
char attribute_names[AttributeSize];
char attribute_value[AttributeSize];

bool IsCarried(const char* name) { return strncmp(name, "user.", 5) == 0 || strcmp(name, AccessAcl) == 0; }

// Copies the attributes; false when an ACL the old file had did not arrive.
bool CopyAttributes(int old_fd, int new_fd) {
  ssize_t listed = flistxattr(old_fd, attribute_names, sizeof attribute_names);
  bool had_acl = false, acl_copied = false;
  for (ssize_t at = 0; listed > 0 && at < listed; at += static_cast<ssize_t>(strlen(attribute_names + at)) + 1) {
    const char* name = attribute_names + at;
    if (!IsCarried(name)) continue;
    bool is_acl = strcmp(name, AccessAcl) == 0;
    had_acl = had_acl || is_acl;
    ssize_t size = fgetxattr(old_fd, name, attribute_value, sizeof attribute_value);
    bool copied = size >= 0 && fsetxattr(new_fd, name, attribute_value, static_cast<size_t>(size), 0) == 0;
    if (is_acl) acl_copied = copied;
  }
  // One the folder's default ACL gave the new file, the old one never had.
  if (!had_acl) fremovexattr(new_fd, AccessAcl);
  return !had_acl || acl_copied;
}

}  // namespace

mode_t CarryAttributes(int old_fd, const struct stat& old, int new_fd) {
  // A user may still give the file to another of their groups; what it
  // got either way is read back below.
  [[maybe_unused]] bool given =
      fchown(new_fd, old.st_uid, old.st_gid) == 0 || fchown(new_fd, static_cast<uid_t>(-1), old.st_gid) == 0;
  mode_t mode = old.st_mode & 07777;
  if (!CopyAttributes(old_fd, new_fd)) mode &= ~077;
  struct stat now;
  if (fstat(new_fd, &now) != 0) return mode & ~(S_ISUID | S_ISGID);
  if (now.st_uid != old.st_uid) mode &= ~S_ISUID;
  if (now.st_gid != old.st_gid) mode &= ~S_ISGID;
  return mode;
}

}  // namespace dos
