#include "platform/terminal/terminal_caps.h"

#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/base/settings.h"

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

TermStatus LoadTerminalCaps(const char* term, TerminalCaps& caps) {
  caps = TerminalCaps();
  if (term == nullptr) term = Settings().term.c_str();
  if (term == nullptr || *term == '\0') return TermStatus::NotSet;
  int error = 0;
  // With an error pointer setupterm says nothing itself.
  if (setupterm(term, STDOUT_FILENO, &error) != 0) return error == 1 ? TermStatus::Unusable : TermStatus::NoEntry;
  TermStatus status = TermStatus::Found;
  std::string address = StringCap("cup");
  if (address.empty() || tigetflag("hc") > 0) {
    status = TermStatus::Unusable;
  } else {
    caps.move_to = address;
    Take("cuf", caps.right);
    Take("cuf1", caps.right1);
    Take("cub", caps.left);
    Take("cuu", caps.up);
    Take("cud", caps.down);
    Take("hpa", caps.to_column);
    Take("vpa", caps.to_row);
    Take("csr", caps.scroll_region);
    Take("clear", caps.clear);
    Take("civis", caps.hide_cursor);
    Take("cnorm", caps.show_cursor);
    caps.back_colour_erase = tigetflag("bce") > 0;
    if (caps.back_colour_erase) {
      caps.erase = StringCap("ech");
      caps.erase_line = StringCap("el");
    }
    // rep as the glyph, then what repeats it: only a form that sends the
    // glyph once, first, serves for glyphs of more than one byte.
    std::string repeat = StringCap("rep");
    if (!repeat.empty()) {
      std::string sample = Fill(repeat, 'A', 5);
      if (sample.size() > 1 && sample[0] == 'A' && sample.find('A', 1) == std::string::npos) caps.repeat = repeat;
    }
  }
  del_curterm(cur_term);
  return status;
}
