#include "commands/hopping-hero-install/zip_inflate.h"

#include <zlib.h>

#include <string>

namespace unpack {

namespace {

constexpr size_t ChunkBytes = 64 * 1024;

// What comes out, counted against the cap alone: a size the directory
// tells is checked at the end, so what lies about it cannot pass the cap.
struct Output {
  const WriteBytes& write;
  uint64_t& budget_bytes;
  uint64_t made_bytes = 0;
  uLong crc = crc32(0, nullptr, 0);

  InflateEnd Put(const char* bytes, size_t count) {
    if (count > budget_bytes) return InflateEnd::OverCap;
    budget_bytes -= count;
    made_bytes += count;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(count));
    return write(bytes, count) ? InflateEnd::Whole : InflateEnd::WriteFailed;
  }
};

// Inflates what the stream holds of the input; ended when its last block came.
InflateEnd Drain(z_stream& stream, std::string& out, Output& output, bool& ended) {
  while (true) {
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&stream, Z_NO_FLUSH);
    size_t made = out.size() - stream.avail_out;
    if (made > 0) {
      if (InflateEnd end = output.Put(out.data(), made); end != InflateEnd::Whole) return end;
    }
    if (status == Z_STREAM_END) {
      ended = true;
      return InflateEnd::Whole;
    }
    // Everything taken and nothing held back: more input is wanted.
    if (status == Z_BUF_ERROR || (status == Z_OK && stream.avail_in == 0 && stream.avail_out > 0))
      return InflateEnd::Whole;
    if (status != Z_OK) return InflateEnd::Damaged;
  }
}

}  // namespace

InflateEnd InflateEntry(const PackedEntry& entry, const ReadBytes& read, const WriteBytes& write,
                        uint64_t& budget_bytes) {
  bool deflated = entry.method == ZipDeflated;
  if (!deflated && entry.method != ZipStored) return InflateEnd::UnknownMethod;
  z_stream stream = {};
  // Raw deflate: a ZIP entry has no zlib header or trailer.
  if (deflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK) return InflateEnd::Damaged;
  std::string in(ChunkBytes, '\0'), out(deflated ? ChunkBytes : 0, '\0');
  Output output{write, budget_bytes};
  uint64_t left = entry.packed_bytes;
  bool ended = false;
  InflateEnd end = InflateEnd::Whole;
  while (end == InflateEnd::Whole && !ended) {
    if (left == 0) {
      // The packed bytes ran out before the last block did.
      if (deflated) end = InflateEnd::Damaged;
      break;
    }
    size_t got = 0;
    if (!read(in.data(), left < in.size() ? static_cast<size_t>(left) : in.size(), got)) {
      end = InflateEnd::ReadFailed;
      break;
    }
    if (got == 0) {
      end = InflateEnd::Damaged;  // the file ends inside the entry
      break;
    }
    left -= got;
    if (!deflated) {
      end = output.Put(in.data(), got);
      continue;
    }
    stream.next_in = reinterpret_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(got);
    end = Drain(stream, out, output, ended);
  }
  if (deflated) inflateEnd(&stream);
  if (end != InflateEnd::Whole) return end;
  if (output.made_bytes != entry.size_bytes) return InflateEnd::WrongSize;
  return output.crc == entry.crc32 ? InflateEnd::Whole : InflateEnd::WrongCrc;
}

std::string MethodName(uint16_t method) {
  switch (method) {
    case 1:
      return "PKZIP's \"shrink\" method";
    case 2:
    case 3:
    case 4:
    case 5:
      return "PKZIP's \"reduce\" method";
    case 6:
      return "PKZIP's \"implode\" method";
    case 9:
      return "the Deflate64 method";
    case 12:
      return "the bzip2 method";
    case 14:
      return "the LZMA method";
    case 93:
      return "the Zstandard method";
    case 95:
      return "the XZ method";
    case 98:
      return "the PPMd method";
    default:
      break;
  }
  return "compression method " + std::to_string(method);
}

}  // namespace unpack
