// Which DOSBox runs the game on Windows: --dosbox or %DOSBOX%, else
// dosbox.exe on PATH, else where DOSBox's own setup programs put it; the
// user's configuration where that DOSBox keeps it, below %LOCALAPPDATA%.
#include <windows.h>

#include <string>
#include <vector>

#include "commands/hopping-hero-play/dosbox_choice.h"
#include "commands/hopping-hero-play/dosbox_text.h"
#include "commands/launch/command_line.h"
#include "commands/launch/launch.h"
#include "commands/launch/shown_text.h"
#include "platform/base/host_environment.h"
#include "platform/files/wide_text_windows.h"

namespace {

constexpr size_t MaxVersionText = 4096;
constexpr DWORD VersionWaitMs = 10000;
constexpr uint64_t MaxUserConfigBytes = 1 << 20;

// An unset, an empty and a too long variable all give "". For a value that does not fit, the call
// returns the size it needs, which is at least the buffer's, so the unfilled buffer is not used.
std::string Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH * 2];
  DWORD length = GetEnvironmentVariableW(name, value, static_cast<DWORD>(std::size(value)));
  return length > 0 && length < std::size(value) ? Utf8Of(std::wstring_view(value, length)) : "";
}

// Stands in for the executable test too: anything that exists and is no folder passes.
bool IsFile(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WideOf(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The colon counts, so "C:dosbox.exe" is taken as a path and not looked up on PATH.
bool HasFolder(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

// A name without its extension is looked for as NAME.exe too. Relative
// entries of PATH are passed over: they would lead into the game folder,
// whose files are no programs to trust.
bool SearchPath(const std::string& name, std::string* program) {
  // "dosbox" is tried as dosbox.exe and then as dosbox in one folder before the next folder is
  // looked at. A dot anywhere in the name counts as an extension.
  bool bare = name.find('.') == std::string::npos;
  std::string_view rest = HostEnv().search_path;
  while (true) {
    size_t semicolon = rest.find(';');
    std::string folder(rest.substr(0, semicolon));
    // PATH entries may be quoted: "C:\Games" loses its quotes before the absolute path test, which
    // would otherwise see the quote first. The size test keeps a lone quote from being both front
    // and back.
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
      folder = folder.substr(1, folder.size() - 2);
    for (const std::string& file : {bare ? name + ".exe" : name, name}) {
      if (!folder.empty() && launch::IsAbsolutePath(folder) && IsFile(launch::JoinPath(folder, file))) {
        *program = launch::JoinPath(folder, file);
        return true;
      }
    }
    // Leaving only here lets the last entry, with no semicolon after it, be searched.
    if (semicolon == std::string_view::npos) return false;
    rest.remove_prefix(semicolon + 1);
  }
}

// Where DOSBox's setup programs install it, newest first.
bool SearchInstallFolders(std::string* program) {
  static const char* const Places[] = {"DOSBox-0.74-3\\DOSBox.exe", "DOSBox-0.74-2\\DOSBox.exe",
                                       "DOSBox-0.74\\DOSBox.exe", "DOSBox Staging\\dosbox.exe",
                                       "DOSBox-X\\dosbox-x.exe"};
  // Every place is tried below one root before the next root, so a DOSBox-X in ProgramFiles is
  // taken before a 0.74-3 below LOCALAPPDATA.
  for (const wchar_t* root : {L"ProgramFiles", L"ProgramFiles(x86)", L"LOCALAPPDATA"}) {
    std::string folder = Variable(root);
    if (folder.empty()) continue;
    // Programs installed for one user alone go into the Programs folder there. The wstring makes
    // this a comparison of text, not of pointers.
    if (std::wstring(root) == L"LOCALAPPDATA") folder = launch::JoinPath(folder, "Programs");
    for (const char* place : Places) {
      if (IsFile(launch::JoinPath(folder, place))) {
        *program = launch::JoinPath(folder, place);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool ChooseDosbox(const std::string& requested, const std::string& start_folder, std::string* program,
                  std::string* err) {
  std::string name = requested.empty() ? "dosbox" : requested;
  if (!HasFolder(name)) {
    // The install folders are searched only when no program was asked for; a requested name that
    // is not found is an error, never replaced by another DOSBox.
    if (SearchPath(name, program) || (requested.empty() && SearchInstallFolders(program))) return true;
    *err = requested.empty() ? "DOSBox is needed to play the game and was found neither on PATH nor where its "
                               "setup program puts it.\nInstall it from https://www.dosbox.com, or name it: "
                               "hopping-hero-play --dosbox PROGRAM"
                             : "the DOSBox program " + ShownText(name) + " was not found on PATH";
    return false;
  }
  std::string path = launch::IsAbsolutePath(name) ? name : launch::JoinPath(start_folder, name);
  if (!IsFile(path)) {
    *err = "the DOSBox program " + ShownText(name) + " is not an executable file";
    return false;
  }
  *program = path;
  return true;
}

// On Windows every DOSBox keeps its configuration below %LOCALAPPDATA%.
DosboxKind KindOf(std::string_view version_text, const std::string&, const std::string&) {
  // The two folders passed in are left unused; they are there for the signature shared with the
  // other systems. When LOCALAPPDATA cannot be had, both paths stay empty and no user
  // configuration is looked for.
  DosboxKind kind;
  std::string local = Variable(L"LOCALAPPDATA");
  std::string version = VersionWord(version_text);
  if (ContainsAnyCase(version_text, "staging")) {
    if (!local.empty()) kind.user_config = launch::JoinPath(local, "DOSBox\\dosbox-staging.conf");
    kind.quiet = {"--noprimaryconf", "--nolocalconf"};
  } else if (ContainsAnyCase(version_text, "DOSBox-X")) {
    if (!local.empty() && PlainVersion(version))
      kind.user_config = launch::JoinPath(local, "DOSBox-X\\dosbox-x-" + version + ".conf");
  } else if (ContainsAnyCase(version_text, "DOSBox version")) {
    // Version 0.74-3, once PlainVersion accepts it, gives DOSBox\dosbox-0.74-3.conf below that
    // folder.
    if (!local.empty() && PlainVersion(version))
      kind.user_config = launch::JoinPath(local, "DOSBox\\dosbox-" + version + ".conf");
  } else if (!local.empty()) {
    kind.guess_folder = launch::JoinPath(local, "DOSBox");
  }
  return kind;
}

// Its standard output, read through a pipe; one that does not end soon is ended.
std::string VersionText(const std::string& program) {
  // Handles must be inheritable for the child to use them as its standard ones.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return "";
  // The child must not get a copy of the read end: with one of its own, its writes would not fail
  // once we close ours.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  // Input from NUL ends at once, and what the program prints as errors is dropped.
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = write_end;
  startup.hStdError = nothing;
  // Kept in a wstring of its own because CreateProcessW may write into the command line it is
  // given.
  std::wstring line = WideOf(launch::CommandLine(program, {"-version"}));
  PROCESS_INFORMATION child = {};
  // The program is named apart from the command line, so Windows does not have to work out from
  // the line where its path ends.
  bool started = CreateProcessW(WideOf(program).c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                nullptr, &startup, &child);
  // Our copy of the write end goes before the reading starts; with it open, ReadFile would wait on
  // after the child had ended.
  CloseHandle(write_end);
  if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
  std::string text;
  char block[512];
  DWORD got = 0;
  while (started && text.size() < MaxVersionText && ReadFile(read_end, block, sizeof block, &got, nullptr) && got > 0)
    text.append(block, got);
  // Closed before the wait, so a child stopped at the text limit gets an error on its next write
  // and does not hang on a full pipe.
  CloseHandle(read_end);
  if (started) {
    if (WaitForSingleObject(child.hProcess, VersionWaitMs) != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 1);
    // Both handles are ours to close, though the thread's is never used.
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  return text;
}

std::string FindUserConfig(const DosboxKind& kind, bool* guessed) {
  *guessed = false;
  // A path known from the version text wins and is not checked for existence; with neither path
  // nor folder the result is empty.
  if (!kind.user_config.empty() || kind.guess_folder.empty()) return kind.user_config;
  std::vector<ConfigSeen> seen;
  WIN32_FIND_DATAW data;
  HANDLE scan = FindFirstFileExW(WideOf(launch::JoinPath(kind.guess_folder, "*")).c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, 0);
  // A guess folder that is missing leaves seen empty, which ends as no configuration, not as an
  // error.
  if (scan != INVALID_HANDLE_VALUE) {
    do {
      // This drops "." and ".." as well. In a do-while loop, continue goes on to the condition, so
      // the next file is still fetched.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      // File times count steps of 100 ns, so 25000000 of them become 2 whole seconds.
      ULARGE_INTEGER written = {{data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime}};
      seen.push_back({Utf8Of(data.cFileName), static_cast<long long>(written.QuadPart / 10000000)});
    } while (FindNextFileW(scan, &data));
    FindClose(scan);
  }
  std::string newest = NewestConfig(seen);
  *guessed = !newest.empty();
  return newest.empty() ? "" : launch::JoinPath(kind.guess_folder, newest);
}

bool ReadUserConfig(const std::string& path, std::string* text, std::string* why) {
  why->clear();
  // Sharing for writing lets the file be opened while another program has it open to write.
  HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // A missing folder counts as a missing file: *why stays empty, which tells the caller that
    // there was nothing to read.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) *why = "error " + std::to_string(error);
    return false;
  }
  LARGE_INTEGER size = {};
  // The disk test turns away devices and pipes, which can be opened by name too but have no size
  // to check.
  bool usable = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size);
  if (!usable) *why = "it is not a regular file";
  // Tested before the first read, so a file that is too large adds nothing to *text.
  if (usable && static_cast<uint64_t>(size.QuadPart) > MaxUserConfigBytes) {
    usable = false;
    *why = "it is larger than 1 MiB";
  }
  char block[4096];
  DWORD got = 0;
  while (usable && ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) text->append(block, got);
  CloseHandle(file);
  return usable && why->empty();
}
