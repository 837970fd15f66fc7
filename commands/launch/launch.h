// What the commands on PATH share: answering --help and --version, finding
// the programs installed beside them, and running one as a child that owns
// the terminal until it ends.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace launch {

// The command's arguments in UTF-8, as the rest of the kit takes text:
// argv itself where the system gives them so, a copy where it does not
// (Windows hands main its ANSI code page). Call it first in main.
char** Utf8Arguments(int argc, char** argv);

// Writes text to standard output; a reader that went away early (| head)
// is no failure. Returns the exit code: 0, or 1 when the write failed.
int PrintText(std::string_view text);

// Without HOME (unset or empty: a service, `env -i`, `su` without a
// login), HOME as a login sets it, from the password database, so that
// drive C's default folder and the user's configuration are found; the
// settings are read again. Nothing when the database has no home either.
void TakeHomeFromPasswordDatabase();

// "NAME VERSION\n" for --version.
int PrintVersion(std::string_view name);

// Tells the user on standard error, prefixed with the command's name, on
// one line: every control character of text, a newline too, is escaped as
// ShownText escapes it, so a name in it can never forge a line of its own.
void Complain(std::string_view name, std::string_view text);

// The same on several lines, the first prefixed, each escaped as above:
// the command's own line breaks are the only ones.
void ComplainLines(std::string_view name, const std::vector<std::string>& lines);

// The lines of text, for ComplainLines; only for a text of the command's
// own whose names have gone through ShownText already.
std::vector<std::string> LinesOfShownText(std::string_view text);

// The folder this program lies in; false when the kernel does not tell
// (no /proc).
bool FolderOfThisProgram(std::string* folder);

// The current directory; empty when it was removed.
std::string CurrentFolder();

// The folder of the installed kit (INSTALL, HEROCFG.EXE and the demo
// files), found from where this command lies, so an unpacked tree works
// wherever it is. HERO_DEMO_DIR names it for a build tree.
std::string DemoFolder();

// Runs program with its arguments in the current directory and waits for
// it. Meanwhile SIGINT and SIGQUIT are ignored here (the child has them
// from the terminal: the DOS programs take Ctrl-C as Ctrl-Break), and every
// other signal whose default would end this command (SIGTERM, SIGHUP,
// SIGUSR1, SIGALRM, SIGPIPE, the real-time ones, ...) is passed on, so the
// shell never comes back while the child still holds the terminal. Returns
// its exit code, 128 + the signal when a signal ended it, or 127 when it
// could not be started (told on stderr).
int RunChild(std::string_view name, const std::string& program, const std::vector<std::string>& args);

// Makes the game folder current: folder when given, otherwise the current
// directory when it holds SHAPES.BIN, otherwise C:\HERO, where INSTALL puts
// the game by default; then *note says so, for the caller to tell where it
// will be seen. False, the reason in *err, when there is none.
bool EnterGameFolder(const char* folder, std::string* note, std::string* err);

// True under a desktop menu entry (HERO_MENU_ENTRY): there the words
// name the menu's entries, as there is no terminal to type commands into.
bool FromMenu();

// --window: the DOS program's screen in a VGA window of its own
// (HERO_CONSOLE=window), for a desktop without a terminal.
void ShowInWindow();

// Makes folder the current directory; false, the reason in *err, when it cannot.
bool EnterFolder(const std::string& folder, std::string* err);

// Sets a variable of this command's environment, which its children inherit.
void SetEnvironment(const char* name, const std::string& value);

// Paths as the system spells them: absolute ones, a name below a folder.
bool IsAbsolutePath(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);
bool IsFolder(const std::string& path);
// The names in a folder; none when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// A folder or argument as one word for the user's shell (sh; cmd.exe on
// Windows), and the command that enters a folder there.
std::string ShellWord(std::string_view text);
std::string EnterFolderCommand(const std::string& folder);

// The command that runs a program of the current folder ("./HH.EXE").
std::string RunHereCommand(const std::string& program);

// "Linux", "Windows": what the programs built here are programs of.
const char* SystemName();

// An absolute folder every system has: "/", "C:\".
std::string SystemRoot();

// Whether a window can be opened for DOSBox: on Linux a display is named.
bool HasDisplay();

// A program of the kit ("INSTALL", "HEROCFG.EXE") as this system runs it.
std::string KitProgram(const std::string& name);

// A new empty file of this user's own in the temporary folder, its name
// beginning with stem; empty when none can be made.
std::string MakePrivateFile(const std::string& stem);
void RemoveFile(const std::string& path);
// Writes text as the whole of the file; false, the reason in *err, when it cannot.
bool WriteTextFile(const std::string& path, std::string_view text, std::string* err);

// The host folder a run left in a HERO_CWD_FILE, without its line end,
// into *folder. False, the reason in *err, when the file cannot be read or
// holds none.
bool ReadCwdFile(const std::string& path, std::string* folder, std::string* err);

}  // namespace launch
