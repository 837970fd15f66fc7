// Runs a program through the script console on Windows: keys on a pipe
// made big enough to hold them all, the trace in a file read once the
// program has ended. Signals, file-size limits and closed standard handles
// have no Windows form: a run that asks for one fails its test.
#include <windows.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/scenario.h"
#include "tests/support/scenario_trace.h"
#include "tests/support/start_windows.h"

namespace scenario {
namespace {

// Far beyond any run; one that hangs ends as killed, and its row fails.
constexpr DWORD RunPatienceMs = 60'000;

// The handle is made inheritable, so a child created with handle inheritance can use it as a
// standard stream. CreateFileW reports failure as INVALID_HANDLE_VALUE, not null.
HANDLE InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE h = CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return h;
}

}  // namespace

// The folder work outlives the whole run: the output and trace files are read into the result
// before its destructor removes them.
Run RunProgram(const RunOptions& options) {
  if (options.fileSizeLimit || options.killSignalAfterReads > 0 || options.holdAtPause > 0 ||
      !options.closedFds.empty() || options.output != RunOptions::Output::File ||
      options.killSignalWhenStuckAfterKeys > 0 || options.refuseKernelCopy)
    throw std::runtime_error("this run asks for what Windows does not have: signals, limits or closed handles");
  TempDir work;
  std::string trace_path = work.path + "\\trace.jsonl";
  std::string out_path = work.path + "\\stdout";
  std::string err_path = work.path + "\\stderr";

  std::vector<std::pair<std::string, std::string>> set = {{"HOME", work.Sub("home")}, {"HERO_CONSOLE", "script"}};
  if (options.traced) set.emplace_back("HERO_TRACE", trace_path);
  // EnvironmentBlock lets a later entry replace an earlier one of the same name, so options.env
  // can override HOME or HERO_CONSOLE.
  set.insert(set.end(), options.env.begin(), options.env.end());

  // Every key fits in the pipe at once: nothing waits on the program to read.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE keys_read = nullptr, keys_write = nullptr;
  // The keys are written below before any reader exists, so a smaller buffer could block this
  // thread for good. Ten bytes of keys ask for 4106.
  if (!CreatePipe(&keys_read, &keys_write, &inherit, static_cast<DWORD>(options.keys.size() + 4096)))
    throw std::runtime_error("CreatePipe failed");
  // CreatePipe made both ends inheritable, but the program needs only the reading one. A writing
  // end held by a child would keep the pipe from reaching its end.
  SetHandleInformation(keys_write, HANDLE_FLAG_INHERIT, 0);
  DWORD written = 0;
  if (!options.keys.empty())
    ::WriteFile(keys_write, options.keys.data(), static_cast<DWORD>(options.keys.size()), &written, nullptr);
  // With the last writing end closed, the program reads the keys still in the pipe and then meets
  // the end of input instead of waiting for more.
  CloseHandle(keys_write);
  HANDLE out = InheritableFile(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = InheritableFile(err_path, GENERIC_WRITE, CREATE_ALWAYS);

  // CreateProcessW gets no separate program name below and takes it from the first word here, so a
  // path with spaces has to be quoted.
  std::wstring command = Quoted(Wide(options.program));
  for (const std::string& arg : options.args) command += L" " + Quoted(Wide(arg));
  std::wstring environment = EnvironmentBlock(set);
  std::wstring cwd = Wide(options.cwd);
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = keys_read;
  start.hStdOutput = out;
  start.hStdError = err;
  PROCESS_INFORMATION child = {};
  // CreateProcessW may write into the command line, hence the writable buffer. Handle inheritance
  // must be TRUE for the three stream handles to reach the program.
  BOOL started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                     environment.data(), cwd.empty() ? nullptr : cwd.c_str(), &start, &child);
  // Saved before the CloseHandle calls, which may change the last error.
  DWORD start_error = GetLastError();
  CloseHandle(keys_read);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) throw std::runtime_error("cannot start " + options.program + ": error " + std::to_string(start_error));
  CloseHandle(child.hThread);
  if (WaitForSingleObject(child.hProcess, RunPatienceMs) != WAIT_OBJECT_0) {
    // 137 is 128 + 9, the code a shell gives for SIGKILL. TerminateProcess only asks for the end,
    // so the second wait is needed before the exit code is final.
    TerminateProcess(child.hProcess, 137);
    WaitForSingleObject(child.hProcess, INFINITE);
  }
  DWORD exit_code = 0;
  GetExitCodeProcess(child.hProcess, &exit_code);
  CloseHandle(child.hProcess);

  Run run;
  // Codes with the top bit set turn negative: 0xC0000005 becomes -1073741819.
  run.exitCode = static_cast<int>(exit_code);
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  if (options.traced) ReadTrace(ReadFile(trace_path), run);
  return run;
}

TempDir::TempDir() {
  // One generator serves all folders of the process. The process id in the seed helps to keep
  // apart runs started together.
  static std::mt19937_64 random{std::random_device{}() ^ GetCurrentProcessId()};
  for (;;) {
    char name[32];
    // The mask leaves 48 bits, at most 12 hex digits, so a name is 22 characters and fits the
    // buffer with its ending null.
    std::snprintf(name, sizeof name, "hero-test-%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFF));
    std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    std::error_code ec;
    // False with no error means the folder already exists, perhaps as another run's: the loop then
    // draws a new name. Only a folder created here is taken, since the destructor deletes it.
    if (std::filesystem::create_directory(p, ec)) {
      path = p.string();
      return;
    }
    if (ec) throw std::runtime_error("cannot make a temporary folder: " + ec.message());
  }
}

TempDir::~TempDir() {
  // The error_code overloads keep a file system error from throwing out of the destructor. A walk
  // that fails ends early, and the removal is still tried.
  std::error_code ignored;
  // Undo the read-only marks tests set, so everything can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  std::filesystem::remove_all(path, ignored);
}

std::string TempDir::Sub(const std::string& name) const {
  std::string p = path + "/" + name;
  std::filesystem::create_directories(p);
  return p;
}

// Names are relative and use forward slashes, so the trees of two folders can be compared
// directly. A file with permission bits 0555 holding "hi" gives "365:hi", the bits in decimal.
std::map<std::string, std::string> FolderTree(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string name = fs::relative(it->path(), folder, ec).generic_string();
    if (it->is_regular_file(ec)) {
      entries[name] =
          std::to_string(static_cast<int>(it->status(ec).permissions())) + ":" + ReadFile(it->path().string());
    } else {
      entries[name] = it->is_directory(ec) ? "<dir>" : "<other>";
    }
  }
  return entries;
}

}  // namespace scenario
