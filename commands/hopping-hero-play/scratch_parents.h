// Where on a POSIX system the scratch folder may go: only where nobody
// else can change its entries.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/base/host_environment.h"

// Where the folder may go, in this order: $XDG_RUNTIME_DIR, $TMPDIR, /tmp.
enum class ParentKind { Runtime, Temporary };
struct ScratchParent {
  std::string path;
  ParentKind kind;
};
std::vector<ScratchParent> ScratchParents(const HostEnvironment& settings);

// A parent whose path DOSBox's mount line can take, short enough for it.
bool ScratchPathFits(const std::string& parent);

// Who owns a folder and who else may change its entries.
struct FolderFacts {
  uid_t owner;
  bool others_write;  // its group or others may write it
  bool sticky;        // entries are changed only by their owners
};
// The facts as stat tells them (folder_facts_linux.cpp).
FolderFacts FactsOf(const struct stat& st);

// A parent nobody else can change the folder in: the user's own runtime
// folder, written by nobody else; a temporary folder of the user's or
// root's, written by nobody else or sticky, as /tmp is.
bool ParentFits(ParentKind kind, const FolderFacts& facts, uid_t user);
