/*
 * Turns RGB rows into a PNG and back, with zlib doing the deflating: rows are filtered, packed
 * into one stream and wrapped in chunks, and decoding walks that path backwards. The encoder uses
 * one filter and one IDAT, while the decoder takes filters 0 to 4 and several IDATs. What
 * DecodePng hands back counts only when it returns true, as width and height are set before the
 * pixels are checked.
 */
#include "tools/screen_png/png_write.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t GetBigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so it starts here.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian(out, static_cast<uint32_t>(crc));
}

// The Paeth predictor, for decoding rows filtered with type 4.
uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  // Ties go to a, then b, and the order matters: a = 6, b = 12, c = 10 give p = 8 and distances 2,
  // 4 and 2, so a wins.
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

}  // namespace

std::vector<uint8_t> EncodePng(const uint8_t* rgb, int width, int height) {
  const size_t stride = static_cast<size_t>(width) * 3;
  // Each row is filtered with "Sub": a text screen is long runs of one colour.
  std::vector<uint8_t> raw;
  raw.reserve((stride + 1) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rgb + y * stride;
    raw.push_back(1);
    // Differences wrap modulo 256 and the decoder's sum wraps back: 5 after 10 is stored as 251,
    // and 251 + 10 is 5 again in a byte.
    for (size_t i = 0; i < stride; ++i) raw.push_back(static_cast<uint8_t>(row[i] - (i >= 3 ? row[i - 3] : 0)));
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9);
  packed.resize(packed_size);

  std::vector<uint8_t> out(Signature, Signature + sizeof Signature);
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, truecolour, deflate, filters, no interlace
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}

bool DecodePng(const std::vector<uint8_t>& png, std::vector<uint8_t>& rgb, int& width, int& height,
               std::string& reason) {
  if (png.size() < sizeof Signature || std::memcmp(png.data(), Signature, sizeof Signature) != 0) {
    reason = "not a PNG";
    return false;
  }
  std::vector<uint8_t> packed;
  width = height = 0;
  for (size_t at = sizeof Signature; at + 12 <= png.size();) {
    uint32_t length = GetBigEndian(&png[at]);
    // The loop's test leaves at least 12 bytes, so the subtraction cannot wrap. A chunk that
    // claims more than the file holds ends the walk, and the checks below judge what was gathered.
    if (length > png.size() - at - 12) break;
    const char* type = reinterpret_cast<const char*>(&png[at + 4]);
    const uint8_t* data = &png[at + 8];
    if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
      width = static_cast<int>(GetBigEndian(data));
      height = static_cast<int>(GetBigEndian(data + 4));
      if (data[8] != 8 || data[9] != 2 || data[12] != 0) {
        reason = "not 8-bit RGB without interlace";
        return false;
      }
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // One deflated stream may be split over several IDATs, so they are joined before inflating.
      packed.insert(packed.end(), data, data + length);
    }
    at += 12 + length;
  }
  // The upper bound also keeps the buffer below to about 805 million bytes.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    reason = "no usable IHDR";
    return false;
  }
  const size_t stride = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> raw((stride + 1) * height);
  uLongf raw_size = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &raw_size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      raw_size != raw.size()) {
    reason = "the pixel data does not inflate to the picture's size";
    return false;
  }
  rgb.assign(stride * height, 0);
  for (int y = 0; y < height; ++y) {
    uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* in = &raw[y * (stride + 1) + 1];
    uint8_t* row = &rgb[y * stride];
    const uint8_t* up = y > 0 ? row - stride : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      // The bytes to the left, above and above left, already decoded, or 0 outside the picture;
      // this is why rows are undone top down and left to right.
      int a = i >= 3 ? row[i - 3] : 0, b = up ? up[i] : 0, c = (up && i >= 3) ? up[i - 3] : 0;
      int predicted = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : Paeth(a, b, c);
      if (filter > 4) {
        reason = "unknown row filter";
        return false;
      }
      row[i] = static_cast<uint8_t>(in[i] + predicted);
    }
  }
  return true;
}
