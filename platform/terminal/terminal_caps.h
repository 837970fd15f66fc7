// What the terminal on standard output can do, from its terminfo entry:
// the sequences the renderer sends, each filled in with its parameters.
// An entry that lacks one of the sequences every ECMA-48 terminal knows
// gets that one; with no entry at all every sequence is the ECMA-48 one.
#pragma once
#include <string>
#include <string_view>

struct TerminalCaps {
  std::string move_to = "\x1b[%i%p1%d;%p2%dH";        // cup
  std::string right = "\x1b[%p1%dC";                  // cuf
  std::string right1 = "\x1b[C";                      // cuf1
  std::string left;                                   // cub
  std::string up;                                     // cuu
  std::string down;                                   // cud
  std::string to_column;                              // hpa
  std::string to_row;                                 // vpa
  std::string scroll_region = "\x1b[%i%p1%d;%p2%dr";  // csr
  std::string clear = "\x1b[H\x1b[2J";                // clear
  std::string hide_cursor = "\x1b[?25l";              // civis
  std::string show_cursor = "\x1b[?25h";              // cnorm
  // Only where the terminal erases in the current background (bce): a
  // terminal that erases to its own colours would show blanks of the
  // wrong colour.
  std::string erase;       // ech
  std::string erase_line;  // el
  std::string repeat;      // rep, as the glyph followed by what repeats it
  bool back_colour_erase = false;
};

enum class TermStatus {
  Found,     // from the entry
  NoEntry,   // TERM names no entry: the ECMA-48 sequences
  NotSet,    // TERM unset or empty
  Unusable,  // the entry cannot place the cursor (dumb and the like)
};

// Reads the entry named `term` (TERM when null) into caps.
TermStatus LoadTerminalCaps(const char* term, TerminalCaps& caps);

// A capability filled in with its parameters; empty when the capability is.
std::string Fill(const std::string& cap, int p1);
std::string Fill(const std::string& cap, int p1, int p2);

// True when every % operation of cap works on numbers and names none but
// the first count parameters: tiparm then reads nothing as a string.
bool CapTakesNumbers(std::string_view cap, int count);
