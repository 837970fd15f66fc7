// The commands' system side on Windows: paths in UTF-16 underneath, a
// child started with CreateProcessW and waited for, the console's Ctrl-C
// and Ctrl-Break left to the child.
#include <windows.h>

#include <cerrno>
#include <string>
#include <vector>

#include "commands/launch/command_line.h"
#include "commands/launch/launch.h"
#include "commands/launch/shown_text.h"
#include "platform/base/host_environment.h"
#include "platform/base/write_all.h"
#include "platform/files/wide_text_windows.h"

namespace launch {

namespace {

// The system's own words for an error, without their line end.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? Utf8Of(std::wstring_view(text, length)) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

// While the child runs, Ctrl-C and Ctrl-Break are its own: the console
// gives them to every program on it, and this command waits on. A handler,
// unlike ignoring them outright, is not inherited by the child.
BOOL WINAPI LeaveToChild(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

}  // namespace

}  // namespace launch

// The C runtime's own reading of the command line, as wide text.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int glob, int* startup);

namespace launch {

char** Utf8Arguments(int argc, char** argv) {
  int count = 0, startup = 0;
  wchar_t **wide = nullptr, **env = nullptr;
  if (__wgetmainargs(&count, &wide, &env, 0, &startup) != 0 || count != argc) return argv;
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  texts.clear();
  for (int i = 0; i < count; ++i) texts.push_back(Utf8Of(wide[i]));
  pointers.clear();
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers.data();
}

int PrintText(std::string_view text) {
  if (WriteAll(1, text) || errno == EPIPE) return 0;
  return 1;
}

// The Windows console host tells the user it has no window of its own.
void ShowInWindow() { SetEnvironment("HERO_CONSOLE", "window"); }

bool FolderOfThisProgram(std::string* folder) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return false;
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return false;
  *folder = Utf8Of(path.substr(0, slash));
  return true;
}

std::string CurrentFolder() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring path(size, L'\0');
  DWORD length = GetCurrentDirectoryW(size, path.data());
  if (length == 0 || length >= size) return "";
  path.resize(length);
  return Utf8Of(path);
}

int RunChild(std::string_view name, const std::string& program, const std::vector<std::string>& args) {
  std::wstring application = WideOf(program);
  std::wstring line = WideOf(CommandLine(program, args));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  // Should this command be ended outright, its job ends the child with it,
  // rather than leave it running on the console without the command.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  SetConsoleCtrlHandler(LeaveToChild, TRUE);
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &child)) {
    DWORD error = GetLastError();
    SetConsoleCtrlHandler(LeaveToChild, FALSE);
    if (job) CloseHandle(job);
    Complain(name, "cannot start " + program + ": " + SystemMessage(error));
    return 127;
  }
  if (job) AssignProcessToJobObject(job, child.hProcess);
  ResumeThread(child.hThread);
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 127;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hProcess);
  if (job) CloseHandle(job);
  SetConsoleCtrlHandler(LeaveToChild, FALSE);
  return static_cast<int>(code);
}

bool EnterFolder(const std::string& folder, std::string* err) {
  if (SetCurrentDirectoryW(WideOf(folder).c_str())) return true;
  *err = "cannot enter " + folder + ": " + SystemMessage(GetLastError());
  return false;
}

void SetEnvironment(const char* name, const std::string& value) {
  SetEnvironmentVariableW(WideOf(name).c_str(), WideOf(value).c_str());
}

bool IsAbsolutePath(const std::string& path) {
  bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  bool shared = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
  return drive || shared;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WideOf(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  HANDLE scan = FindFirstFileExW(WideOf(JoinPath(folder, "*")).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                 nullptr, 0);
  if (scan == INVALID_HANDLE_VALUE) return names;
  do {
    std::string spelling;
    if (Utf8Of(data.cFileName, spelling)) names.push_back(spelling);
  } while (FindNextFileW(scan, &data));
  FindClose(scan);
  return names;
}

// cmd.exe takes a word in double quotes, which no Windows path holds.
std::string ShellWord(std::string_view text) {
  std::string word = ShownText(text);
  if (!word.empty() && word.find_first_of(" \t&|<>^%()") == std::string::npos) return word;
  return "\"" + word + "\"";
}

// /d: the folder may lie on another drive than the current one.
std::string EnterFolderCommand(const std::string& folder) { return "cd /d " + ShellWord(folder); }

std::string RunHereCommand(const std::string& program) { return ".\\" + program; }

const char* SystemName() { return "Windows"; }

std::string SystemRoot() { return "C:\\"; }

// A Windows session has its desktop.
bool HasDisplay() { return true; }

// The kit's programs are .EXE files here, INSTALL too.
std::string KitProgram(const std::string& name) {
  return JoinPath(DemoFolder(), name.find('.') == std::string::npos ? name + ".EXE" : name);
}

// In the user's own temporary folder (%TMP%, below their profile).
std::string MakePrivateFile(const std::string& stem) {
  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return "";
  std::string folder = Utf8Of(std::wstring_view(temp, length));
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::wstring path = WideOf(JoinPath(
        folder, stem + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount() + attempt)));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return Utf8Of(path);
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return "";
}

void RemoveFile(const std::string& path) { DeleteFileW(WideOf(path).c_str()); }

bool WriteTextFile(const std::string& path, std::string_view text, std::string* err) {
  HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD moved = 0;
  bool written = file != INVALID_HANDLE_VALUE &&
                 WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &moved, nullptr) && moved == text.size();
  DWORD error = GetLastError();
  if (file != INVALID_HANDLE_VALUE && !CloseHandle(file) && written) {
    written = false;
    error = GetLastError();
  }
  if (!written) *err = SystemMessage(error);
  return written;
}

bool ReadCwdFile(const std::string& path, std::string* folder, std::string* err) {
  HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *err = "cannot open " + path + ": " + SystemMessage(GetLastError());
    return false;
  }
  std::string text;
  char block[4096];
  DWORD moved = 0;
  BOOL read = TRUE;
  while ((read = ReadFile(file, block, sizeof block, &moved, nullptr)) && moved > 0) text.append(block, moved);
  DWORD error = read ? 0 : GetLastError();
  CloseHandle(file);
  if (error != 0) {
    *err = "cannot read " + path + ": " + SystemMessage(error);
    return false;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) {
    *err = path + " holds no folder";
    return false;
  }
  *folder = text;
  return true;
}

// Windows keeps the user's folders in its own settings, not in HOME.
void TakeHomeFromPasswordDatabase() {}

}  // namespace launch
