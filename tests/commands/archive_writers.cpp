/*
 * Builds whole ZIP and LZH archives as byte strings in memory, so that tests can choose every
 * header field. Zip packs each entry by its method, appends it behind a local header and gathers
 * the matching directory record on the side; the directory and end record follow the last entry.
 * Shrink runs a copy of the decoder's table in step with its own output, since both ends must
 * agree on the number of each new code. Nothing is kept between calls.
 */
#include "tests/commands/archive_writers.h"

#include <zlib.h>

#include <array>

namespace writers {

namespace {

// Low byte first, and whatever lies above `bytes` bytes is dropped: 0x21 in two bytes gives 21 00.
void Le(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

// Raw deflate, as PKZIP 2 wrote it.
std::string Deflate(std::string_view bytes) {
  z_stream stream = {};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  // deflateBound needs the initialised stream; its worst-case size lets the single Z_FINISH call
  // below complete, after which the string is cut to what was written.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The shrink decoder's table, mirrored exactly: a code's parent and last
// byte, and where the search for a free code starts.
struct ShrinkTable {
  // Codes 0 to 255 are the bytes themselves, 256 is the control code, and 257 to 8191 are given
  // out. The single bytes also carry Free as parent, which is why IsFree tests the range first.
  static constexpr int Size = 8192, Control = 256, Free = -1;
  std::array<int, Size> parent;
  std::array<uint8_t, Size> value;
  int last_free = Control;

  ShrinkTable() {
    parent.fill(Free);
    for (int code = 0; code < Control; ++code) value[static_cast<size_t>(code)] = static_cast<uint8_t>(code);
  }
  bool IsFree(int code) const { return code > Control && parent[static_cast<size_t>(code)] == Free; }
  // The code the decoder gives the next entry, or Size when none is left.
  int NextFree() const {
    // The search goes only upwards from the last code given out, so codes freed below it come back
    // into use only once PartialClear has reset last_free.
    int code = last_free + 1;
    while (code < Size && !IsFree(code)) ++code;
    return code;
  }
  // Every code up to the last one given out that no code up to it has as
  // its parent is freed: the decoder looks no further, so a code above
  // keeps its place and marks no parent.
  void PartialClear() {
    // Parents are all marked before anything is freed. With 257 the parent of 258, only 258 goes;
    // 257 stays until a later clear finds it childless.
    std::array<bool, Size> has_child{};
    for (int code = Control + 1; code <= last_free && code < Size; ++code) {
      int up = parent[static_cast<size_t>(code)];
      if (up > Control) has_child[static_cast<size_t>(up)] = true;
    }
    for (int code = Control + 1; code <= last_free && code < Size; ++code) {
      if (!has_child[static_cast<size_t>(code)]) parent[static_cast<size_t>(code)] = Free;
    }
    last_free = Control;
  }
};

// Packs codes lowest bit first. Fewer than 8 bits are left over between calls, so a 13-bit code
// never fills more than 20 of the 32. A code must fit in `bits`, or its upper bits would spill
// into the next one.
struct BitWriter {
  std::string out;
  uint32_t buffer = 0;
  int count = 0;
  void Put(int code, int bits) {
    buffer |= static_cast<uint32_t>(code) << count;
    count += bits;
    while (count >= 8) {
      out += static_cast<char>(buffer);
      buffer >>= 8;
      count -= 8;
    }
  }
  std::string Finish() {
    if (count > 0) out += static_cast<char>(buffer);
    return out;
  }
};

}  // namespace

uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    // The mask is all ones when the low bit is set and zero otherwise, which applies the
    // polynomial without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

std::string Shrink(std::string_view bytes) {
  ShrinkTable table;
  BitWriter bits;
  int code_bits = 9;
  int previous = -1;
  size_t at = 0;
  // Children are searched for by a scan; a map from (code, byte) keeps it quick.
  std::vector<int> child_of(static_cast<size_t>(ShrinkTable::Size) * 256, -1);
  // child_of is not cleaned by a partial clear, so a hit counts only if the table still shows the
  // same parent and byte for that code.
  auto child = [&](int code, uint8_t byte) {
    int found = child_of[static_cast<size_t>(code) * 256 + byte];
    if (found >= 0 && table.parent[static_cast<size_t>(found)] == code &&
        table.value[static_cast<size_t>(found)] == byte)
      return found;
    return -1;
  };
  while (at < bytes.size()) {
    int pending = -1;  // where the decoder will put previous + this string's first byte
    if (previous >= 0) {
      // Settled before matching, because the match itself may end on this code. "aaa" gives 97,
      // then 257: the second string is the entry the decoder makes while reading it.
      pending = table.NextFree();
      if (pending >= ShrinkTable::Size) {
        // The clear is sent and applied before the string is matched, so no freed code can be
        // chosen for it.
        bits.Put(ShrinkTable::Control, code_bits);
        bits.Put(2, code_bits);
        table.PartialClear();
        pending = table.NextFree();
        if (pending >= ShrinkTable::Size) return "";
      }
    }
    uint8_t first = static_cast<uint8_t>(bytes[at]);
    int code = first;
    size_t length = 1;
    while (at + length < bytes.size()) {
      uint8_t next = static_cast<uint8_t>(bytes[at + length]);
      int found = child(code, next);
      if (found < 0 && code == previous && pending >= 0 && next == first) {
        // The decoder's KwKwK case: the entry it is about to make.
        code = pending;
        ++length;
        break;
      }
      if (found < 0) break;
      code = found;
      ++length;
    }
    // Code 512 no longer fits in 9 bits, so control and 1 are sent at the old width first. It is a
    // loop because a code may need several steps: 1030 goes from 9 to 11 bits. The width never
    // shrinks, even after a clear.
    while (code >= (1 << code_bits)) {
      bits.Put(ShrinkTable::Control, code_bits);
      bits.Put(1, code_bits);
      ++code_bits;
    }
    bits.Put(code, code_bits);
    if (pending >= 0) {
      table.parent[static_cast<size_t>(pending)] = previous;
      table.value[static_cast<size_t>(pending)] = first;
      table.last_free = pending;
      child_of[static_cast<size_t>(previous) * 256 + first] = pending;
    }
    previous = code;
    at += length;
  }
  return bits.Finish();
}

std::string Zip(const std::vector<ZipFile>& files, uint32_t at) {
  std::string out, directory;
  for (const ZipFile& file : files) {
    std::string data = file.method == 1 ? Shrink(file.bytes) : file.method == 8 ? Deflate(file.bytes) : file.bytes;
    uint32_t crc = Crc32(file.bytes);
    uint32_t offset = at + static_cast<uint32_t>(out.size());
    // Replaces only the unpacked size, in both headers; the CRC and packed size still describe the
    // real data.
    uint32_t listed = file.listed_bytes.value_or(static_cast<uint32_t>(file.bytes.size()));
    uint32_t version = file.method == 8 ? 20 : 10;
    out += "PK\3\4";
    Le(out, version, 2);
    Le(out, 0, 2);
    Le(out, file.method, 2);
    Le(out, 0, 2);
    Le(out, 0x21, 2);  // 1 January 1980
    Le(out, crc, 4);
    Le(out, static_cast<uint32_t>(data.size()), 4);
    Le(out, listed, 4);
    Le(out, static_cast<uint32_t>(file.name.size()), 2);
    Le(out, 0, 2);
    out += file.name + data;

    directory += "PK\1\2";
    Le(directory, file.link ? (3 << 8 | 20) : 20, 2);  // made on Unix for a link, else MS-DOS
    Le(directory, version, 2);
    Le(directory, 0, 2);
    Le(directory, file.method, 2);
    Le(directory, 0, 2);
    Le(directory, 0x21, 2);
    Le(directory, crc, 4);
    Le(directory, static_cast<uint32_t>(data.size()), 4);
    Le(directory, listed, 4);
    Le(directory, static_cast<uint32_t>(file.name.size()), 2);
    Le(directory, 0, 2);  // extra
    Le(directory, 0, 2);  // comment
    Le(directory, 0, 2);  // disk
    Le(directory, 0, 2);
    // The upper 16 bits hold the Unix mode, here a symbolic link with all permissions.
    Le(directory, file.link ? 0120777u << 16 : 0, 4);
    Le(directory, offset, 4);
    directory += file.name;
  }
  uint32_t directory_at = at + static_cast<uint32_t>(out.size());
  out += directory;
  out += "PK\5\6";
  Le(out, 0, 4);
  Le(out, static_cast<uint32_t>(files.size()), 2);
  Le(out, static_cast<uint32_t>(files.size()), 2);
  Le(out, static_cast<uint32_t>(directory.size()), 4);
  Le(out, directory_at, 4);
  Le(out, 0, 2);
  return out;
}

std::string Lzh(const std::vector<LzhFile>& files) {
  std::string out;
  for (const LzhFile& file : files) {
    // Size and checksum bytes are put in front at the end and count neither themselves nor each
    // other. The header is 22 bytes plus the name, 28 for "HH.EXE", so a name may have at most 233
    // bytes for the size to fit its byte.
    std::string header = "-lh0-";
    Le(header, static_cast<uint32_t>(file.bytes.size()), 4);
    Le(header, static_cast<uint32_t>(file.bytes.size()), 4);
    Le(header, 0x00210000, 4);  // MS-DOS time and date: 1 January 1980
    header += '\x20';           // archive attribute
    header += '\0';             // level 0
    header += static_cast<char>(file.name.size());
    header += file.name;
    uint32_t crc16 = 0;
    for (char c : file.bytes) {
      crc16 ^= static_cast<uint8_t>(c);
      for (int bit = 0; bit < 8; ++bit) crc16 = (crc16 >> 1) ^ (0xA001u & (0u - (crc16 & 1)));
    }
    Le(header, crc16, 2);
    uint8_t sum = 0;
    for (char c : header) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    out += static_cast<char>(header.size());
    out += static_cast<char>(sum);
    out += header + file.bytes;
  }
  // A header size of zero ends the archive; an empty list yields this byte alone.
  out += '\0';
  return out;
}

}  // namespace writers
