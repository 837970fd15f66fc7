#include "platform/program/trace.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kit/screen.h"
#include "platform/base/cp437.h"
#include "platform/base/tell_user.h"
#include "platform/program/open_output.h"

namespace {

FILE* trace_file = nullptr;
std::string line;  // reused, so a trace line costs no allocation once warm

void AppendJsonGlyph(std::string& out, uint8_t ch) {
  if (ch == '"' || ch == '\\') out += '\\';
  AppendGlyphUtf8(out, ch);
}

void AppendHexByte(std::string& out, uint8_t value) {
  constexpr char Digits[] = "0123456789ABCDEF";
  out += Digits[value >> 4];
  out += Digits[value & 15];
}

void AppendScreen(std::string& out) {
  out += "{\"cursor\":[";
  out += std::to_string(Screen.cursorColumn) + "," + std::to_string(Screen.cursorRow);
  out += "],\"colours\":[";
  out += std::to_string(Screen.foreground) + "," + std::to_string(Screen.background);
  out += "],\"text\":[";
  for (int row = 0; row < ScreenRows; ++row) {
    out += row ? ",\"" : "\"";
    for (const TextCell& cell : Screen.cells[row]) AppendJsonGlyph(out, cell.ch);
    out += '"';
  }
  out += "],\"cells\":[";
  for (int row = 0; row < ScreenRows; ++row) {
    out += row ? ",\"" : "\"";
    for (const TextCell& cell : Screen.cells[row]) {
      AppendHexByte(out, cell.ch);
      AppendHexByte(out, cell.attribute);
    }
    out += '"';
  }
  out += "]}";
}

void Emit(const char* event, const char* field = nullptr, long value = 0, bool with_screen = false) {
  if (!trace_file) return;
  line.clear();
  line += "{\"event\":\"";
  line += event;
  line += '"';
  if (field) {
    line += ",\"";
    line += field;
    line += "\":";
    line += std::to_string(value);
  }
  if (with_screen) {
    line += ",\"screen\":";
    AppendScreen(line);
  }
  line += "}\n";
  // Written through at once: a watcher may act on the trace while the program runs.
  if (std::fwrite(line.data(), 1, line.size(), trace_file) != line.size() || std::fflush(trace_file) != 0) {
    TellUser(std::string("cannot write the trace (HERO_TRACE): ") + std::strerror(errno));
    std::fclose(trace_file);
    trace_file = nullptr;
  }
}

}  // namespace

void TraceOpen(const char* path) {
  // Not blocking: a FIFO without a reader would hold the open, with the
  // signals held off, until SIGKILL.
  int fd = OpenWithoutWaiting(path);
  if (fd >= 0) trace_file = fdopen(fd, "wb");
  if (!trace_file) {
    TellUser(std::string("cannot write the trace to ") + path + " (HERO_TRACE): " + OpenProblem(errno));
    if (fd >= 0) close(fd);
    return;
  }
  // A reader there sets the trace's pace: a watcher holds the program at a
  // line by not reading it.
  WaitOnReader(fd);
}

void TraceRead() { Emit("read", nullptr, 0, true); }
void TraceKey(uint8_t code) { Emit("key", "code", code); }
void TraceTone(int hz) { Emit("tone", "hz", hz); }
void TraceSilence() { Emit("silence"); }
void TracePause(int ms) { Emit("pause", "ms", ms, true); }
void TraceBreak() { Emit("break"); }
void TraceExit(int exit_code) { Emit("exit", "code", exit_code, true); }

void TraceClose() {
  if (trace_file) std::fclose(trace_file);
  trace_file = nullptr;
}

std::string ScreenJson() {
  std::string out;
  AppendScreen(out);
  return out;
}
