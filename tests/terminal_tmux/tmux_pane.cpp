/*
 * Drives a private tmux server by running the tmux client once per command, and turns the text of
 * capture-pane into a grid of cells with DOS colour numbers. The Pane methods that act on the
 * terminal go through Tmux(), which names the pane's own socket and hands back what the client
 * printed. ParseCapture walks that text glyph by glyph; ApplySgr updates the Pen it carries along,
 * and each glyph is stored with the colours the pen has then. The constructor has to start the
 * session "hero" first, since the later commands address it by that name.
 */
#include "tests/terminal_tmux/tmux_pane.h"

#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "tests/support/spawn.h"

namespace tmux {
namespace {

// The order the terminal numbers its eight colours in (red, green, blue
// bits) against the PC's (blue, green, red): red and blue change places.
constexpr int DosFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int r, g, b;
};
// The VGA text palette, brown at 6.
constexpr Rgb Vga[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// Only an exact match counts: 170, 85, 0 gives 6, while 170, 85, 1 gives Unknown, so a slightly
// wrong shade fails a comparison instead of passing as its neighbour.
int DosFromRgb(int r, int g, int b) {
  for (int i = 0; i < 16; ++i)
    if (Vga[i].r == r && Vga[i].g == g && Vga[i].b == b) return i;
  return Unknown;
}

// The terminal's 1 becomes 4 and its bright 9 becomes 8 + 4 = 12. From 16 on the result is
// Unknown, even where the colour would look like a DOS one.
int DosFromIndexed(int n) {
  if (n < 8) return DosFromAnsi[n];
  if (n < 16) return 8 + DosFromAnsi[n - 8];
  return Unknown;
}

// The two rgb flags are separate because a sequence may replace one colour and leave the other as
// it was.
struct Pen {
  int foreground = Default, background = Default;
  bool bold = false, blink = false, fgRgb = false, bgRgb = false;
};

// Applies the parameters of one SGR sequence.
void ApplySgr(Pen& pen, const std::vector<int>& params) {
  // The index also moves inside the loop, since 38 and 48 use up the numbers after them. In
  // 1;38;5;9;44 the 38 takes 5 and 9 (foreground 12), and the next round reads 44 as background 1.
  // Without the jump the 5 would switch blink on.
  for (size_t i = 0; i < params.size(); ++i) {
    int p = params[i];
    if (p == 0) {
      pen = Pen();
    } else if (p == 1) {
      pen.bold = true;
    } else if (p == 22) {
      pen.bold = false;
    } else if (p == 5 || p == 6) {
      pen.blink = true;
    } else if (p == 25) {
      pen.blink = false;
    } else if (p >= 30 && p <= 37) {
      pen.foreground = DosFromAnsi[p - 30], pen.fgRgb = false;
    } else if (p >= 90 && p <= 97) {
      pen.foreground = 8 + DosFromAnsi[p - 90], pen.fgRgb = false;
    } else if (p == 39) {
      pen.foreground = Default, pen.fgRgb = false;
    } else if (p >= 40 && p <= 47) {
      pen.background = DosFromAnsi[p - 40], pen.bgRgb = false;
    } else if (p >= 100 && p <= 107) {
      pen.background = 8 + DosFromAnsi[p - 100], pen.bgRgb = false;  // no DOS background
    } else if (p == 49) {
      pen.background = Default, pen.bgRgb = false;
    } else if ((p == 38 || p == 48) && i + 1 < params.size()) {
      // Stays Unknown when neither the indexed nor the 24-bit form follows whole.
      int colour = Unknown;
      bool rgb = false;
      if (params[i + 1] == 5 && i + 2 < params.size()) {
        colour = DosFromIndexed(params[i + 2]);
        i += 2;
      } else if (params[i + 1] == 2 && i + 4 < params.size()) {
        colour = DosFromRgb(params[i + 2], params[i + 3], params[i + 4]);
        rgb = true;
        i += 4;
      }
      if (p == 38)
        pen.foreground = colour, pen.fgRgb = rgb;
      else
        pen.background = colour, pen.bgRgb = rgb;
    }
    // Underline, reverse and the rest: the programs never ask for them, and
    // a cell wearing one still shows as the colours compared.
  }
}

// Empty lines inside the text are kept, so a line's index is its row; the last line end adds no
// extra line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace

std::string PaneGrid::Row(int row) const {
  std::string out;
  for (const PaneCell& cell : cells.at(row - 1)) out += cell.glyph;
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::string PaneGrid::Text() const {
  std::string out;
  for (int row = 1; row <= rows; ++row) out += Row(row) + "\n";
  return out;
}

PaneGrid ParseCapture(const std::string& capture, int columns, int rows) {
  PaneGrid grid;
  grid.columns = columns;
  grid.rows = rows;
  // Each cell starts as a blank in the default colours, which is what remains where the capture
  // has fewer lines or shorter ones.
  grid.cells.assign(static_cast<size_t>(rows), std::vector<PaneCell>(static_cast<size_t>(columns)));
  Pen pen;
  std::vector<std::string> lines = SplitLines(capture);
  for (int row = 0; row < rows && row < static_cast<int>(lines.size()); ++row) {
    const std::string& line = lines[static_cast<size_t>(row)];
    int column = 0;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        // Looks for the final byte of the escape sequence. Only those ending in m change the pen;
        // others are skipped without taking a column.
        size_t end = i + 2;
        while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E)) ++end;
        if (end < line.size() && line[end] == 'm') {
          std::vector<int> params;
          std::string body = line.substr(i + 2, end - i - 2);
          std::string number;
          // The added semicolon closes the last number: "1;31" gives 1 and 31, and an empty body
          // gives a single 0, which resets the pen.
          for (char c : body + ";") {
            if (c == ';' || c == ':') {
              params.push_back(number.empty() ? 0 : std::stoi(number));
              number.clear();
            } else {
              number += c;
            }
          }
          ApplySgr(pen, params);
        }
        i = end + 1;
        continue;
      }
      unsigned char c = static_cast<unsigned char>(line[i]);
      // The lead byte tells the length of the UTF-8 glyph: 0xE2 means three bytes, kept together
      // as one cell.
      size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      if (column < columns) {
        PaneCell& cell = grid.cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
        cell.glyph = line.substr(i, n);
        cell.foreground = pen.foreground;
        cell.background = pen.background;
        cell.bold = pen.bold;
        cell.blink = pen.blink;
        cell.rgb = pen.fgRgb || pen.bgRgb;
      }
      ++column;
      i += n;
    }
  }
  return grid;
}

Pane::Pane(int columns, int rows) : columns_(columns), rows_(rows) {
  socket_ = dir_.path + "/tmux.sock";
  std::string conf = dir_.path + "/tmux.conf";
  // No status line, so the pane is the whole window; keys pass at once.
  scenario::WriteFile(conf, "set -g escape-time 0\nset -g status off\nset -g history-limit 2000\n");
  // An interactive dash with job control and an empty prompt: it adds
  // nothing to the screen but what the commands print.
  Tmux({"-f",
        conf,
        "new-session",
        "-d",
        "-x",
        std::to_string(columns),
        "-y",
        std::to_string(rows),
        "-s",
        "hero",
        "-c",
        dir_.path,
        "--",
        "env",
        "-i",
        "PATH=/usr/bin:/bin",
        "HOME=" + dir_.path,
        "LC_ALL=C.UTF-8",
        "TERM=tmux-256color",
        "PS1=",
        "PS2=",
        "dash",
        "-i"});
}

Pane::~Pane() {
  try {
    Tmux({"kill-server"});
  } catch (...) {
  }
}

std::string Pane::Tmux(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  spawn::Process child =
      spawn::Spawn({.program = "/usr/bin/tmux",
                    .arguments = argv,
                    .clean = true,
                    .set = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}, {"TMUX_TMPDIR", dir_.path}},
                    .in = spawn::Shared(STDIN_FILENO),
                    .out = spawn::Piped(),
                    .err = spawn::Shared(STDERR_FILENO)});
  std::string text;
  char buffer[65536];
  // The output is read to its end before Wait(): a client with more to write than the pipe holds
  // would otherwise block while being waited for.
  for (;;) {
    if (child.out < 0) break;
    ssize_t n = read(child.out, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  child.Wait();
  if (!child.exited() || child.ExitCode() != 0) {
    std::string command;
    for (const std::string& a : args) command += a + " ";
    throw std::runtime_error("tmux " + command + "failed (is tmux installed?)");
  }
  return text;
}

// With -l, "Enter" is typed as five letters, where Press would strike the key; the -- lets text
// begin with a dash.
void Pane::Type(const std::string& text) { Tmux({"send-keys", "-t", "hero", "-l", "--", text}); }

void Pane::Press(const std::string& key) { Tmux({"send-keys", "-t", "hero", key}); }

void Pane::Line(const std::string& command) {
  Type(command);
  Press("Enter");
}

void Pane::Resize(int columns, int rows) {
  // Capture sizes its grid by these members, so they must follow each resize.
  columns_ = columns;
  rows_ = rows;
  Tmux({"resize-window", "-t", "hero", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string Pane::Tty() {
  std::string tty = Tmux({"display-message", "-p", "-t", "hero", "#{pane_tty}"});
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  return tty;
}

PaneGrid Pane::Capture() {
  // -N keeps trailing blanks, -e the colours.
  PaneGrid grid = ParseCapture(Tmux({"capture-pane", "-p", "-e", "-N", "-t", "hero"}), columns_, rows_);
  std::istringstream cursor(Tmux({"display-message", "-p", "-t", "hero", "#{cursor_x} #{cursor_y} #{cursor_flag}"}));
  int x = 0, y = 0, shown = 0;
  cursor >> x >> y >> shown;
  // tmux counts the cursor from 0, the grid from 1.
  grid.cursorColumn = x + 1;
  grid.cursorRow = y + 1;
  grid.cursorVisible = shown != 0;
  return grid;
}

std::vector<std::string> Pane::History() {
  std::vector<std::string> lines = SplitLines(Tmux({"capture-pane", "-p", "-S", "-", "-E", "-", "-t", "hero"}));
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

}  // namespace tmux
