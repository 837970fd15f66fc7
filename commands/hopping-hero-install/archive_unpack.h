// Each kind of archive with the Debian tool that reads it best: how it is
// listed before anything is written, and how it is unpacked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "commands/hopping-hero-install/archive_entry.h"
#include "commands/hopping-hero-install/archive_kind.h"
#include "commands/hopping-hero-install/archive_tool.h"

namespace unpack {

struct Unpacker {
  const char* program;
  const char* package;  // the Debian package that brings it
};

Unpacker UnpackerFor(ArchiveKind kind);

// What a user calls the kind, with its article: "a ZIP archive", "an LZH archive", ...
const char* KindName(ArchiveKind kind);

enum class ListingStatus { Listed, Unreadable, ToolFailed, Interrupted };

struct Listing {
  ListingStatus status = ListingStatus::Unreadable;
  std::vector<ArchiveEntry> entries;
  bool sizes_known = false;  // the entries' sizes were listed
  std::string reduced;       // a ZIP entry in PKZIP's "reduce" method, if any
  ToolRun tool;              // when the tool listed it
};

// path is absolute; fd is the archive open for reading.
Listing ListArchive(ArchiveKind kind, const std::string& tool, const std::string& path, int fd, uint64_t size_bytes);

// Unpacks into folder (the tool's current directory), stopped past cap_bytes.
// only, when not empty, is the one folder of the archive to unpack, with
// all below it (CD images).
ToolRun UnpackArchive(ArchiveKind kind, const std::string& tool, const std::string& path, const std::string& folder,
                      uint64_t cap_bytes, const std::string& only);

// Whether the kind's unpacker can take one folder alone.
bool UnpacksOneFolder(ArchiveKind kind);

// The entries unpacked with only: those in that folder, at any depth.
std::vector<ArchiveEntry> EntriesIn(const std::vector<ArchiveEntry>& entries, const std::string& only);

// Whether a tool's exit code means the archive came out whole.
bool UnpackedWhole(ArchiveKind kind, const ToolRun& run);

// A name that would land outside the folder it is unpacked into: absolute,
// with a drive letter, or with a ".." step, '/' and '\' both separating;
// and any name holding a NUL, where a tool would cut it.
bool Climbs(const std::string& name);

// The most an archive of that size may unpack to: 200 times its size,
// at least 64 MiB, at most 1 GiB.
uint64_t UnpackCapBytes(uint64_t archive_bytes);

}  // namespace unpack
