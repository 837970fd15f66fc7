/*
 * Feeds byte strings to a KeyDecoder as successive terminal reads and compares the codes that come
 * out: a character gives one code, a key without a character gives 0 and then its scan code. Most
 * tests are tables whose rows each run through a fresh decoder, so no state passes from row to
 * row. No real time is involved, as a marker among the reads stands for the escape delay. The
 * discard test drives the decoder by hand because it takes codes between reads. The last test
 * covers TakeCursorReport, which works on a plain string without a decoder.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Marks the point where the escape delay passes without a byte.
const std::string Expire = "<expire>";

// Codes are taken only after the last read, so a row's keys must all fit the decoder's buffer of
// sixteen. How the bytes are divided into reads is part of the test.
std::vector<int> Decode(const std::vector<std::string>& reads) {
  KeyDecoder decoder;
  for (const std::string& read : reads) {
    if (read == Expire) {
      decoder.Expire();
    } else {
      decoder.Feed(read);
    }
  }
  std::vector<int> codes;
  // Only a negative value means empty; 0 is the first half of a key.
  for (int code; (code = decoder.TakeCode()) >= 0;) codes.push_back(code);
  return codes;
}

// Brackets show where one read ends and the next begins: {"\x1b", "[A"} prints as [ESC][[A].
std::string Printable(const std::vector<std::string>& reads) {
  std::string out;
  for (const std::string& read : reads) {
    out += '[';
    for (unsigned char c : read) {
      if (c == 0x1b) {
        out += "ESC";
      } else if (c < 0x20 || c >= 0x7f) {
        out += "\\x" + std::to_string(c);
      } else {
        out += static_cast<char>(c);
      }
    }
    out += ']';
  }
  return out;
}

// Empty codes mean that the bytes are dropped or that the decoder is still waiting for more.
struct Case {
  std::vector<std::string> reads;
  std::vector<int> codes;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(Decode(c.reads), c.codes) << Printable(c.reads);
}

// CR, LF and CR LF are each one Enter, even with the pair split over two reads. Only an LF right
// after a CR is swallowed: in "\r\nx\n" the last one counts again. The zero byte needs the string
// constructor, since a "\0" literal would give an empty string.
TEST(KeyDecoder, PlainKeysAndTheirTerminalForms) {
  ExpectCases({
      {{"a"}, {'a'}},
      {{"Z9 "}, {'Z', '9', ' '}},
      {{"\r"}, {13}},
      {{"\n"}, {13}},
      {{"\r\n"}, {13}},
      {{"\r", "\n"}, {13}},
      {{"\r\r"}, {13, 13}},
      {{"\n\n"}, {13, 13}},
      {{"\r\nx\n"}, {13, 'x', 13}},
      {{"\x7f"}, {8}},
      {{"\b"}, {8}},
      {{"\t"}, {9}},
      {{"\x01"}, {1}},
      {{std::string(1, '\0')}, {0, 3}},
  });
}

// Modifiers are read over and ignored: "\x1b[1;5A", with Ctrl held, is plain Up. Keypad Enter is
// the one row that gives a character, 13, in place of a pair.
TEST(KeyDecoder, NamedKeysInCsiAndSs3Forms) {
  ExpectCases({
      // arrows: normal, application, with modifiers, rxvt's shifted ones
      {{"\x1b[A"}, {0, 72}},
      {{"\x1bOA"}, {0, 72}},
      {{"\x1b[1;5A"}, {0, 72}},
      {{"\x1b[a"}, {0, 72}},
      {{"\x1b[B"}, {0, 80}},
      {{"\x1bOB"}, {0, 80}},
      {{"\x1b[D"}, {0, 75}},
      {{"\x1bOD"}, {0, 75}},
      {{"\x1b[C"}, {0, 77}},
      {{"\x1b[1;2C"}, {0, 77}},
      // Home and End in the xterm, VT220, rxvt and application forms
      {{"\x1b[H"}, {0, 71}},
      {{"\x1bOH"}, {0, 71}},
      {{"\x1b[1~"}, {0, 71}},
      {{"\x1b[7~"}, {0, 71}},
      {{"\x1b[F"}, {0, 79}},
      {{"\x1bOF"}, {0, 79}},
      {{"\x1b[4~"}, {0, 79}},
      {{"\x1b[8~"}, {0, 79}},
      {{"\x1b[5~"}, {0, 73}},
      {{"\x1b[6~"}, {0, 81}},
      {{"\x1b[2~"}, {0, 82}},
      {{"\x1b[2$"}, {0, 82}},
      {{"\x1b[3~"}, {0, 83}},
      {{"\x1b[3;5~"}, {0, 83}},
      // function keys: xterm, VT220, the Linux console, with modifiers
      {{"\x1bOP"}, {0, 59}},
      {{"\x1b[11~"}, {0, 59}},
      {{"\x1b[[A"}, {0, 59}},
      {{"\x1b[1;2P"}, {0, 59}},
      {{"\x1b[11^"}, {0, 59}},
      {{"\x1bOQ"}, {0, 60}},
      {{"\x1bOR"}, {0, 61}},
      {{"\x1b[1;2R"}, {0, 61}},
      {{"\x1bOS"}, {0, 62}},
      {{"\x1b[14~"}, {0, 62}},
      {{"\x1b[15~"}, {0, 63}},
      {{"\x1b[[E"}, {0, 63}},
      {{"\x1b[17~"}, {0, 64}},
      {{"\x1b[18~"}, {0, 65}},
      {{"\x1b[19~"}, {0, 66}},
      {{"\x1b[20~"}, {0, 67}},
      {{"\x1b[21~"}, {0, 68}},
      {{"\x1b[21;2~"}, {0, 68}},
      {{"\x1b[23~"}, {0, 133}},
      {{"\x1b[24~"}, {0, 134}},
      {{"\x1b[Z"}, {0, 15}},
      {{"\x1bOM"}, {13}},
  });
}

// Some literals are split because a hex escape takes in every hex digit that follows: "\x1bd"
// would be a single escape. Esc with '[' or 'O' also begins longer sequences, so these two become
// Alt keys only after the delay.
TEST(KeyDecoder, AltKeysGiveTheScanCodeOfTheirKey) {
  ExpectCases({
      {{"\x1b"
        "d"},
       {0, 32}},
      {{"\x1b"
        "D"},
       {0, 32}},
      {{"\x1b"
        "a"},
       {0, 30}},
      {{"\x1bq"}, {0, 16}},
      {{"\x1bm"}, {0, 50}},
      {{"\x1bz"}, {0, 44}},
      {{"\x1b"
        "1"},
       {0, 120}},
      {{"\x1b"
        "9"},
       {0, 128}},
      {{"\x1b"
        "0"},
       {0, 129}},
      {{"\x1b-"}, {0, 130}},
      {{"\x1b="}, {0, 131}},
      {{"\x1b[", Expire}, {0, 26}},
      {{"\x1bO", Expire}, {0, 24}},
      {{"\x1b\x1b[A"}, {0, 72}},  // Alt+Up in rxvt
  });
}

// Once the delay has passed, Esc is settled, and a late "[A" is two typed characters. In
// "\x1b\x1bx" the second Esc joins the x as Alt+X, {0, 45}, and the first stands alone.
TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  ExpectCases({
      {{"\x1b"}, {}},  // could still be the start of a sequence
      {{"\x1b", Expire}, {27}},
      {{"\x1b\x1b", Expire}, {27, 27}},
      {{"\x1b", Expire, "[A"}, {27, '[', 'A'}},
      // Esc and a control key sent together are two keys
      {{"\x1b\r"}, {27, 13}},
      {{"\x1b\x7f"}, {27, 8}},
      {{"\x1b\x1bx"}, {27, 0, 45}},
  });
}

// An unfinished sequence or UTF-8 character must survive from one Feed to the next, as long as no
// Expire comes between.
TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
  ExpectCases({
      {{"\x1b", "[", "A"}, {0, 72}},
      {{"\x1b[1", ";5", "A"}, {0, 72}},
      {{"x\x1b[2", "~y"}, {'x', 0, 82, 'y'}},
      {{"\x1bO", "P"}, {0, 59}},
      {{"\xc3", "\xa9"}, {130}},
  });
}

// None of a sequence's bytes may leak out as typed characters. That holds for one with forty
// digits too, which is read over up to its '~' so that the k after it still counts.
TEST(KeyDecoder, UnknownOrBrokenSequencesAreDroppedWhole) {
  ExpectCases({
      {{"\x1b[99~"}, {}},
      {{"\x1b[25~"}, {}},
      {{"\x1b[1;2X"}, {}},
      {{"\x1b[<0;3;4M"}, {}},                  // a mouse report
      {{"x\x1b[200~y\x1b[201~"}, {'x', 'y'}},  // paste brackets
      {{"\x1b[12;40R"}, {}},                   // a cursor report that came late
      {{"\x1bOx"}, {}},
      {{"\x1b!"}, {}},
      {{"\x1b[1;", Expire, "x"}, {'x'}},
      {{"\x1b[1\r"}, {13}},  // broken off by another key, which still counts
      {{"\x1b[" + std::string(40, '1') + "~k"}, {'k'}},
  });
}

// A lead byte without its continuation is dropped, whether another character or the delay cuts it
// off, and the 'A' after it is kept.
TEST(KeyDecoder, Utf8CharactersOfCodePage437) {
  ExpectCases({
      {{"\xc3\xa9"}, {130}},      // é
      {{"\xc3\x84"}, {142}},      // Ä
      {{"\xe2\x96\x91"}, {176}},  // light shade
      {{"\xc3\x9f"}, {225}},      // ß
      {{"\xe2\x82\xac"}, {}},     // € is not in the code page
      {{"\xe2\x86\x90"}, {}},     // ← is the glyph of Esc, never the key
      {{"\xf0\x9f\x98\x80"}, {}},
      {{"\xff"}, {}},
      {{"\xc3"
        "A"},
       {'A'}},
      {{"\xc3", Expire, "A"}, {'A'}},
  });
}

// The limit counts keys, not codes: sixteen arrows give 32 codes, and no pair is cut in half.
TEST(KeyDecoder, BufferHoldsSixteenKeys) {
  EXPECT_EQ(Decode({std::string(20, 'a')}), std::vector<int>(16, 'a'));
  std::string arrows;
  for (int i = 0; i < 20; ++i) arrows += "\x1b[A";
  std::vector<int> pairs;
  for (int i = 0; i < 16; ++i) pairs.insert(pairs.end(), {0, 72});
  EXPECT_EQ(Decode({arrows}), pairs);
}

TEST(KeyDecoder, DiscardDropsKeysButNotASequenceUnderWay) {
  KeyDecoder decoder;
  decoder.Feed("ab");
  EXPECT_EQ(decoder.TakeCode(), 'a');
  decoder.Feed("\x1b[B");
  EXPECT_EQ(decoder.TakeCode(), 'b');
  EXPECT_EQ(decoder.TakeCode(), 0);  // half taken: its scan code goes too
  // At this point the scan code 80 of Down is still to be taken and a new sequence has begun.
  // Discard must drop the first and keep the second, or the "A" would come out as a letter instead
  // of completing Up.
  decoder.Feed("\x1b[");
  decoder.Discard();
  decoder.Feed("A");
  EXPECT_EQ(decoder.TakeCode(), 0);
  EXPECT_EQ(decoder.TakeCode(), 72);
  EXPECT_EQ(decoder.TakeCode(), -1);
}

// The report is cut out wherever it stands, and the keys around it keep their order. An arrow key
// before it must not end the search, and a report without its column or its final R leaves the
// bytes as they were.
TEST(CursorReport, IsTakenOutOfTypedAheadKeys) {
  struct ReportCase {
    std::string bytes;
    bool found;
    int row, column;
    std::string rest;
  };
  const ReportCase cases[] = {
      {"\x1b[12;40R", true, 12, 40, ""},
      {"ab\x1b[3;1Rcd", true, 3, 1, "abcd"},
      {"\x1b[A\x1b[25;80R", true, 25, 80, "\x1b[A"},
      {"\x1b[12;R", false, 0, 0, "\x1b[12;R"},
      {"\x1b[12;4", false, 0, 0, "\x1b[12;4"},
      {"x", false, 0, 0, "x"},
  };
  for (const ReportCase& c : cases) {
    // A copy, because the call edits the string and the messages need the original.
    std::string bytes = c.bytes;
    int row = 0, column = 0;
    EXPECT_EQ(TakeCursorReport(bytes, row, column), c.found) << Printable({c.bytes});
    EXPECT_EQ(bytes, c.rest) << Printable({c.bytes});
    if (c.found) {
      EXPECT_EQ(row, c.row) << Printable({c.bytes});
      EXPECT_EQ(column, c.column) << Printable({c.bytes});
    }
  }
}

}  // namespace
