// The DOS path and name rules, as tables.
#include "platform/files/dos_path.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/files.h"

namespace {

// Gives one text to compare with a table row. No names give an empty text, and ".." shows up as a
// name where parsing has kept it.
std::string Joined(const dos::Names& names) {
  std::string text;
  for (int i = 0; i < names.count; ++i) {
    if (i > 0) text += '\\';
    text += names.names[i].View();
  }
  return text;
}

// Keeps failure messages readable when a case holds control codes or bytes that are not valid
// UTF-8.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Where char is signed, code 84 would be negative; it would fail the range test rightly but
    // print as FFFFFF84.
    auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F) {
      out += c;
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", code);
      out += hex;
    }
  }
  return out;
}

// One row of the parsing table. When status is not 0 the remaining fields are fillers, since the
// test stops before comparing them.
struct ParseCase {
  std::string_view text;
  int status;
  // Always a capital letter when given; 0 means the path names no drive.
  char drive;
  bool rooted;
  // The expected names after capitals and cutting, joined by backslashes.
  std::string_view names;
};

TEST(DosPath, ParsesDrivesSeparatorsAndNames) {
  // Parsing drops "." and doubled or trailing separators but keeps "..", which needs a base to
  // resolve. Device names are refused with or without an extension and in the middle of a path,
  // yet only as whole names: CONSOLE and COM5 pass. The row with a zero byte gives its length, or
  // the text would end at X.
  const ParseCase cases[] = {
      {"C:\\HERO", 0, 'C', true, "HERO"},
      {"c:/hero/sub", 0, 'C', true, "HERO\\SUB"},
      {"HERO", 0, 0, false, "HERO"},
      {"\\HERO\\", 0, 0, true, "HERO"},
      {"C:\\\\TUNES.BIN", 0, 'C', true, "TUNES.BIN"},
      {"C:", 0, 'C', false, ""},
      {"C:\\", 0, 'C', true, ""},
      {"z:x", 0, 'Z', false, "X"},
      {"/etc/passwd", 0, 0, true, "ETC\\PASSWD"},
      {"A\\.\\B\\.", 0, 0, false, "A\\B"},
      {"A\\..\\B", 0, 0, false, "A\\..\\B"},
      {"longfilename.text", 0, 0, false, "LONGFILE.TEX"},
      {"Name.", 0, 0, false, "NAME"},
      {"Hero.Exe", 0, 0, false, "HERO.EXE"},
      {"\x84rger.txt", 0, 0, false, "\x8ERGER.TXT"},
      {"\xE1\xFF", 0, 0, false, "\xE1\xFF"},
      {"CONSOLE", 0, 0, false, "CONSOLE"},
      {"COM5", 0, 0, false, "COM5"},
      {"LPT4.TXT", 0, 0, false, "LPT4.TXT"},
      {"", DosPathNotFound, 0, false, ""},
      {"a.b.c", DosPathNotFound, 0, false, ""},
      {"...", DosPathNotFound, 0, false, ""},
      {".txt", DosPathNotFound, 0, false, ""},
      {"1:\\X", DosPathNotFound, 0, false, ""},
      {"C:\\A:B", DosPathNotFound, 0, false, ""},
      {"X\x01", DosPathNotFound, 0, false, ""},
      {"X\nY", DosPathNotFound, 0, false, ""},
      {"X\x7F", DosPathNotFound, 0, false, ""},
      {std::string_view("X\0Y", 3), DosPathNotFound, 0, false, ""},
      {"C:\\CON", DosAccessDenied, 0, false, ""},
      {"con.txt", DosAccessDenied, 0, false, ""},
      {"C:\\NUL\\X", DosAccessDenied, 0, false, ""},
      {"Aux", DosAccessDenied, 0, false, ""},
      {"PRN.", DosAccessDenied, 0, false, ""},
      {"COM1.BAT", DosAccessDenied, 0, false, ""},
      {"com4", DosAccessDenied, 0, false, ""},
      {"LPT1", DosAccessDenied, 0, false, ""},
      {"lpt3.x", DosAccessDenied, 0, false, ""},
      {"CLOCK$", DosAccessDenied, 0, false, ""},
  };
  for (const ParseCase& c : cases) {
    dos::Path path;
    int status = dos::ParsePath(c.text, path);
    ASSERT_EQ(status, c.status) << Printable(c.text);
    if (status != 0) continue;
    EXPECT_EQ(path.drive, c.drive) << Printable(c.text);
    EXPECT_EQ(path.rooted, c.rooted) << Printable(c.text);
    EXPECT_EQ(Joined(path.names), c.names) << Printable(c.text);
  }
}

TEST(DosPath, RefusesEveryCharacterNamesMayNotHold) {
  std::string refused = " *?\"+,;=[]|<>:";
  // Starts at 1; the zero byte has its own row in the parsing table.
  for (int code = 1; code < 0x20; ++code) refused += static_cast<char>(code);
  refused += '\x7F';
  for (char c : refused) {
    // Puts the character in the name part first and at the end of the extension afterwards, so a
    // check covering just one of them fails. The colon comes third here, where it cannot mark a
    // drive.
    std::string text = std::string("AB") + c + "C.TXT";
    dos::Path path;
    EXPECT_EQ(dos::ParsePath(text, path), DosPathNotFound) << Printable(text);
    text = std::string("AB.T") + c;
    EXPECT_EQ(dos::ParsePath(text, path), DosPathNotFound) << Printable(text);
  }
}

// Each ".." removes the name before it without looking at a disk, so a folder that does not exist
// can still be stepped out of. Going above the root is an error, not a stop at the root.
TEST(DosPath, ResolvesDotDotAsTextAndStopsAtTheRoot) {
  dos::Path base_path;
  ASSERT_EQ(dos::ParsePath("\\GAMES\\HERO", base_path), 0);
  const dos::Names& base = base_path.names;
  // A path without a leading backslash starts from GAMES\HERO: two steps up leave nothing and a
  // third fails. A rooted one ignores the base, so in "\MISSING\..\..\B" the second ".." already
  // finds an empty list.
  const struct {
    std::string_view text;
    int status;
    std::string_view names;
  } cases[] = {
      {"X", 0, "GAMES\\HERO\\X"},
      {"..\\X", 0, "GAMES\\X"},
      {"..\\..\\X", 0, "X"},
      {"..\\..", 0, ""},
      {"..\\..\\..\\X", DosPathNotFound, ""},
      {"\\A\\..\\B", 0, "B"},
      {"\\MISSING\\..\\..\\B", DosPathNotFound, ""},
      {"\\..", DosPathNotFound, ""},
      {"C:\\A\\..\\..\\", DosPathNotFound, ""},
      {".", 0, "GAMES\\HERO"},
  };
  for (const auto& c : cases) {
    dos::Path path;
    // Parsing accepts even the rows that fail later; leaving the root is found only when the names
    // are resolved.
    ASSERT_EQ(dos::ParsePath(c.text, path), 0) << c.text;
    dos::Names out;
    int status = dos::ResolveNames(path, base, out);
    EXPECT_EQ(status, c.status) << c.text;
    if (status == 0) {
      EXPECT_EQ(Joined(out), c.names) << c.text;
    }
  }
}

// Host names are judged more strictly than typed ones. A typed long name is cut, but a host file
// with a long name stays unseen; otherwise several host files could share one DOS name.
TEST(DosPath, SeesOnlyHostEntriesThatAreExact83Names) {
  const struct {
    std::string_view host;
    bool seen;
    std::string_view name;
  } cases[] = {
      {"shapes.bin", true, "SHAPES.BIN"},
      {"Hero", true, "HERO"},
      {"ABCDEFGH.TXT", true, "ABCDEFGH.TXT"},
      {"\xC3\xA4rger.txt", true, "\x8ERGER.TXT"},  // ärger: the capital of a small accented letter
      {"\xC3\x84RGER.TXT", true, "\x8ERGER.TXT"},
      {"\xE2\x96\x91", true, "\xB0"},  // light shade
      {"ABCDEFGHI", false, ""},
      {"longfilename.txt", false, ""},
      {"A.TEXT", false, ""},
      {"a.b.c", false, ""},
      {"name.", false, ""},
      {".hidden", false, ""},
      {".", false, ""},
      {"..", false, ""},
      {"con", false, ""},
      {"Nul.txt", false, ""},
      {"a b", false, ""},
      {"a+b", false, ""},
      {"x\x01", false, ""},
      {"\xFF", false, ""},          // no UTF-8
      {"\xC1\x81", false, ""},      // overlong 'A'
      {"e\xCC\x81", false, ""},     // é decomposed: the accent has no code
      {"\xE2\x98\xBA", false, ""},  // the smiley of control code 1
      {"\xE2\x82\xAC", false, ""},  // euro sign, not in the code page
      {"\xC3", false, ""},          // cut short
  };
  for (const auto& c : cases) {
    dos::Name name;
    bool seen = dos::NameFromHost(c.host, name);
    EXPECT_EQ(seen, c.seen) << Printable(c.host);
    // The name is compared only when both sides agree that it is seen; a disagreement has been
    // reported already.
    if (seen && c.seen) {
      EXPECT_EQ(name.View(), c.name) << Printable(c.host);
    }
  }
}

// Goes from code page to host bytes and back. If two codes shared a spelling, or one had none, a
// file could be created that is not found again under its name.
TEST(DosPath, HostSpellingIsSafeAndReadsBackForEveryUpperCode) {
  for (int code = 0x80; code <= 0xFF; ++code) {
    std::string text = std::string("A") + static_cast<char>(code);
    dos::Path path;
    ASSERT_EQ(dos::ParsePath(text, path), 0) << code;
    // The comparison starts from the parsed name, not the text, because parsing turns small
    // accented letters into capitals, such as 84 into 8E.
    const dos::Name& name = path.names.names[0];
    char spelling[dos::HostSpellingSize];
    int length = dos::HostSpelling(name, spelling);
    for (int i = 0; i < length; ++i) {
      auto byte = static_cast<unsigned char>(spelling[i]);
      // A slash would split the name into two on the host, and control bytes have no place in a
      // file name. Bytes of 80 and above are expected, as parts of UTF-8 sequences.
      EXPECT_TRUE(byte >= 0x20 && byte != '/' && byte != 0x7F) << code;
    }
    dos::Name back;
    ASSERT_TRUE(dos::NameFromHost({spelling, static_cast<size_t>(length)}, back)) << code;
    EXPECT_EQ(back.View(), name.View()) << code;
  }
}

TEST(DosPath, KnowsTheProgramExtensions) {
  // The extension decides, in either case of letters. A file called EXE without an extension is no
  // program, and EX does not match as a beginning of EXE.
  const struct {
    std::string_view text;
    bool program;
  } cases[] = {{"HEROCFG.EXE", true}, {"x.com", true}, {"GO.BAT", true},
               {"SHAPES.BIN", false}, {"EXE", false},  {"A.EX", false}};
  for (const auto& c : cases) {
    dos::Name name;
    ASSERT_EQ(dos::ParseName(c.text, name), 0) << c.text;
    EXPECT_EQ(dos::IsProgramName(name), c.program) << c.text;
  }
}

}  // namespace
