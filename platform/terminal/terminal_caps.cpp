#include "platform/terminal/terminal_caps.h"

#include <term.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/base/host_environment.h"

#undef lines  // term.h's macros for the current entry's capabilities
#undef columns

namespace {

// terminfo's padding, $<5> and the like: delays for terminals of the 1980s
// that nothing reads today; sent, it would show as text.
std::string WithoutPadding(const char* cap) {
  std::string out;
  for (const char* p = cap; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// The string capability of the current entry, empty when absent or cancelled.
std::string StringCap(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return WithoutPadding(value);
}

void Take(const char* name, std::string& into) {
  std::string value = StringCap(name);
  if (!value.empty()) into = value;
}

// A capability filled in with count numbers; one whose % operations do not
// fit them is left out for the built-in sequence.
void TakeFilled(const char* name, int count, std::string& into) {
  std::string value = StringCap(name);
  if (!value.empty() && CapTakesNumbers(value, count)) into = value;
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// printf's form after the %: [:]flags, width, .precision, a conversion.
// Two digits of width are more than any terminal needs; more could make
// tiparm build a string of any length.
bool NumberFormat(std::string_view cap, size_t& i) {
  if (cap[i] == ':') ++i;
  while (i < cap.size() && std::strchr("-+# ", cap[i]) != nullptr) ++i;
  for (int digits = 0; i < cap.size() && IsDigit(cap[i]); ++i)
    if (++digits > 2) return false;
  if (i < cap.size() && cap[i] == '.') {
    ++i;
    for (int digits = 0; i < cap.size() && IsDigit(cap[i]); ++i)
      if (++digits > 2) return false;
  }
  return i < cap.size() && std::strchr("doxX", cap[i]) != nullptr;
}

}  // namespace

std::string Fill(const std::string& cap, int p1) {
  if (cap.empty()) return {};
  const char* out = tiparm(cap.c_str(), p1);
  return out ? out : "";
}

std::string Fill(const std::string& cap, int p1, int p2) {
  if (cap.empty()) return {};
  const char* out = tiparm(cap.c_str(), p1, p2);
  return out ? out : "";
}

bool CapTakesNumbers(std::string_view cap, int count) {
  for (size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] != '%') continue;
    if (++i == cap.size()) return false;
    char op = cap[i];
    if (op == 'p') {
      if (++i == cap.size() || cap[i] < '1' || cap[i] > '0' + count) return false;
    } else if (op == 'P' || op == 'g') {
      if (++i == cap.size() || !std::isalpha(static_cast<unsigned char>(cap[i]))) return false;
    } else if (op == '\'') {
      if (i + 2 >= cap.size() || cap[i + 2] != '\'') return false;
      i += 2;
    } else if (op == '{') {
      size_t end = cap.find('}', i);
      if (end == std::string_view::npos || end == i + 1) return false;
      for (size_t d = i + 1; d < end; ++d)
        if (!IsDigit(cap[d])) return false;
      i = end;
    } else if (op == ':' || op == '.' || op == '#' || op == ' ' || IsDigit(op)) {
      if (!NumberFormat(cap, i)) return false;
    } else if (op == '\0' || std::strchr("%cdoxXi+-*/m&|^=<>AO!~?te;", op) == nullptr) {
      return false;  // %s and %l take a string; anything else is no operation
    }
  }
  return true;
}

TermStatus LoadTerminalCaps(const char* term, TerminalCaps& caps) {
  caps = TerminalCaps();
  if (term == nullptr) term = HostEnv().term.c_str();
  if (term == nullptr || *term == '\0') return TermStatus::NotSet;
  int error = 0;
  // With an error pointer setupterm says nothing itself.
  if (setupterm(term, STDOUT_FILENO, &error) != 0) return error == 1 ? TermStatus::Unusable : TermStatus::NoEntry;
  TermStatus status = TermStatus::Found;
  if (StringCap("cup").empty() || tigetflag("hc") > 0) {
    status = TermStatus::Unusable;
  } else {
    TakeFilled("cup", 2, caps.move_to);
    TakeFilled("cuf", 1, caps.right);
    Take("cuf1", caps.right1);
    TakeFilled("cub", 1, caps.left);
    TakeFilled("cuu", 1, caps.up);
    TakeFilled("cud", 1, caps.down);
    TakeFilled("hpa", 1, caps.to_column);
    TakeFilled("vpa", 1, caps.to_row);
    TakeFilled("csr", 2, caps.scroll_region);
    Take("clear", caps.clear);
    Take("civis", caps.hide_cursor);
    Take("cnorm", caps.show_cursor);
    caps.back_colour_erase = tigetflag("bce") > 0;
    if (caps.back_colour_erase) {
      TakeFilled("ech", 1, caps.erase);
      Take("el", caps.erase_line);
    }
    // rep as the glyph, then what repeats it: only a form that sends the
    // glyph once, first, serves for glyphs of more than one byte.
    std::string repeat;
    TakeFilled("rep", 2, repeat);
    if (!repeat.empty()) {
      std::string sample = Fill(repeat, 'A', 5);
      if (sample.size() > 1 && sample[0] == 'A' && sample.find('A', 1) == std::string::npos) caps.repeat = repeat;
    }
  }
  del_curterm(cur_term);
  return status;
}
