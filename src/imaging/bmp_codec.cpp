// SPDX-License-Identifier: GPL-3.0-or-later
#include "bmp_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "image_files.h"

namespace zb {
namespace {

// Compression codes as they stand in the header; ReadHeader refuses every code not listed here.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitFields = 3;
constexpr std::uint32_t kBiAlphaBitFields = 6;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;

// Or-ed into each decoded pixel, so an alpha value stored in the file is ignored and pictures load
// fully opaque.
constexpr TColor32 kOpaque = 0xFF000000u;

// Built byte by byte, so it works at any alignment and on any host byte order. The caller must
// have checked that the bytes exist.
std::uint16_t GetU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t GetU32(const std::uint8_t* p) {
  // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
void PutU16(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// One colour channel of a bit-field pixel, scaled to 0..255 (a 5-bit 31
// gives 255). A zero mask gives 0.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;

  // The mask 0x07E0 gives shift 5 and max 63. A zero mask must return early, because countr_zero
  // would give 32 and shifting a 32-bit value by that is undefined.
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    max = mask >> shift;
  }
  std::uint32_t operator()(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel & mask) >> shift;
    if (max == 255) return v;
    if (max == 0) return 0;
    // Rounds to the nearest value: 16 in a 5-bit channel gives (16 * 255 + 15) / 31 = 132. The
    // product is 64-bit because a wide mask can make v almost 2^32.
    return std::uint32_t((std::uint64_t(v) * 255 + max / 2) / max);
  }
};

// Filled and checked once by ReadHeader; the palette and pixel readers rely on its values without
// testing them again.
struct Header {
  bool core = false;
  std::uint32_t headerSize = 0;
  std::uint32_t pixelOffset = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // positive; topDown tells the row order
  bool topDown = false;
  unsigned bitCount = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colorsUsed = 0;
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  std::size_t paletteStart = 0;        // just past the header and masks
};

// Decodes one BMP held in memory. It keeps only views of the data and the name, so both must
// outlive the reader.
class BmpReader {
 public:
  BmpReader(std::span<const std::uint8_t> data, std::string_view name, std::uint64_t maxPixels)
      : data_(data), name_(name), maxPixels_(maxPixels) {}

  TBitmap32 Read() {
    // The order matters: the palette needs the depth and offsets from the header, and the pixel
    // readers need the palette size to check indexes. Failures leave by exception.
    ReadHeader();
    ReadPalette();
    TBitmap32 bitmap;
    if (h_.compression == kBiRle8 || h_.compression == kBiRle4)
      ReadRle(bitmap);
    else
      ReadUncompressed(bitmap);
    return bitmap;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw ImageFileError(std::string(name_) + ": " + why);
  }

  void ReadHeader() {
    const std::size_t size = data_.size();
    // 18 bytes are enough to read the pixel offset and the header size; the full header length is
    // checked once that size is known.
    if (size < kFileHeaderSize + 4) Fail("truncated BMP header");
    const std::uint8_t* d = data_.data();
    if (d[0] != 'B' || d[1] != 'M') Fail("not a BMP file");
    h_.pixelOffset = GetU32(d + 10);
    h_.headerSize = GetU32(d + 14);
    switch (h_.headerSize) {
      case 12: case 40: case 52: case 56: case 108: case 124: break;
      default: Fail("unsupported BMP header size " + std::to_string(h_.headerSize));
    }
    if (size < kFileHeaderSize + h_.headerSize) Fail("truncated BMP header");

    const std::uint8_t* info = d + kFileHeaderSize;
    unsigned planes;
    std::int64_t height;
    // The 12-byte header has unsigned 16-bit sizes and no compression field, so such a picture is
    // always bottom-up and keeps the default kBiRgb.
    if (h_.headerSize == kCoreHeaderSize) {
      h_.core = true;
      h_.width = GetU16(info + 4);
      height = GetU16(info + 6);
      planes = GetU16(info + 8);
      h_.bitCount = GetU16(info + 10);
    } else {
      // The cast restores the sign: a negative width is refused below, while a negative height
      // marks rows stored top first.
      h_.width = std::int32_t(GetU32(info + 4));
      height = std::int32_t(GetU32(info + 8));
      planes = GetU16(info + 12);
      h_.bitCount = GetU16(info + 14);
      h_.compression = GetU32(info + 16);
      h_.colorsUsed = GetU32(info + 32);
    }
    if (planes != 1) Fail("BMP plane count " + std::to_string(planes) + " is not 1");
    if (h_.width <= 0) Fail("invalid BMP width " + std::to_string(h_.width));
    if (height == 0) Fail("invalid BMP height 0");
    h_.topDown = height < 0;
    h_.height = height < 0 ? -height : height;  // 64-bit: -INT32_MIN is fine
    // Cannot overflow: the width is below 2^31 and the height at most 2^31, so the product stays
    // under 2^62.
    const std::uint64_t pixels = std::uint64_t(h_.width) * std::uint64_t(h_.height);
    if (pixels > std::min(kBmpMaxPixels, maxPixels_)) {
      // The smaller of the two limits is named in the message: 20000000 reads as "20 megapixels a
      // photo", while a limit that is not a whole million is given in pixels.
      const std::uint64_t most = std::min(kBmpMaxPixels, maxPixels_);
      Fail("BMP picture too large (" + std::to_string(h_.width) + " x " + std::to_string(h_.height) +
           " pixels, more than the " +
           (most % 1'000'000 == 0 ? std::to_string(most / 1'000'000) + " megapixels a photo"
                                  : std::to_string(most) + " pixels a BMP picture") +
           " may have)");
    }
    if (pixels > kBmpSizeCheckedAbove && pixels > size)
      Fail("BMP picture size does not match the amount of data");

    const unsigned bpp = h_.bitCount;
    const auto badDepth = [&] {
      Fail("unsupported BMP pixel format (" + std::to_string(bpp) + " bits, compression " +
           std::to_string(h_.compression) + ")");
    };
    h_.paletteStart = kFileHeaderSize + h_.headerSize;
    switch (h_.compression) {
      case kBiRgb:
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) badDepth();
        // Without masks in the file, 16-bit pixels are 5-5-5 with the top bit unused, and 32-bit
        // ones have blue in the lowest byte.
        if (bpp == 16) {
          h_.masks[0] = 0x7C00, h_.masks[1] = 0x03E0, h_.masks[2] = 0x001F;
        } else if (bpp == 32) {
          h_.masks[0] = 0x00FF0000, h_.masks[1] = 0x0000FF00, h_.masks[2] = 0x000000FF;
        }
        break;
      case kBiRle8:
        if (bpp != 8) badDepth();
        break;
      case kBiRle4:
        if (bpp != 4) badDepth();
        break;
      case kBiBitFields:
      case kBiAlphaBitFields: {
        if (bpp != 16 && bpp != 32) badDepth();
        // From the 52-byte header on the masks are part of the header;
        // after a 40-byte one they follow it (with alpha: four of them).
        std::size_t at = kFileHeaderSize + kInfoHeaderSize;
        if (h_.headerSize == kInfoHeaderSize) {
          // Three or four masks of 4 bytes move the palette start from byte 54 to 66 or 70. Longer
          // headers already contain the masks and were length-checked above.
          h_.paletteStart += h_.compression == kBiAlphaBitFields ? 16 : 12;
          if (size < h_.paletteStart) Fail("truncated BMP colour masks");
        }
        // The masks begin at byte 54 in both layouts. Only red, green and blue are read; a fourth
        // mask for alpha is skipped.
        for (int i = 0; i < 3; ++i) h_.masks[i] = GetU32(d + at + 4 * i);
        break;
      }
      default:
        Fail("unsupported BMP compression " + std::to_string(h_.compression));
    }

    // These two checks keep the later unsigned subtractions, pixelOffset - paletteStart and size -
    // pixelOffset, from wrapping round.
    if (h_.pixelOffset < h_.paletteStart) Fail("BMP pixel data offset inside the header");
    if (h_.pixelOffset >= size) Fail("BMP pixel data offset past the end of the file");
  }

  // Entries between the header and the pixel data, at most 2^bpp, and no
  // more than biClrUsed when that is set (0 means 2^bpp).
  void ReadPalette() {
    // Deeper pixels carry their colour directly. The depths left are 1, 4 and 8, so count is at
    // most 256 and fits palette_.
    if (h_.bitCount > 8) return;
    const std::size_t entrySize = h_.core ? 3 : 4;
    std::size_t count = std::size_t(1) << h_.bitCount;
    if (h_.colorsUsed != 0 && h_.colorsUsed < count) count = h_.colorsUsed;
    // A gap of 20 bytes before the pixels holds 5 four-byte entries, even if the header promises
    // 256; an index of 5 or more then fails in PaletteColor.
    count = std::min(count, (h_.pixelOffset - h_.paletteStart) / entrySize);
    if (count == 0) Fail("BMP palette missing");
    paletteSize_ = unsigned(count);
    const std::uint8_t* p = data_.data() + h_.paletteStart;
    for (std::size_t i = 0; i < count; ++i, p += entrySize)
      palette_[i] = kOpaque | (TColor32(p[2]) << 16) | (TColor32(p[1]) << 8) | p[0];
  }

  TColor32 PaletteColor(unsigned index) const {
    // The palette may be shorter than the depth allows, so each index is checked, and a bad one
    // rejects the whole picture.
    if (index >= paletteSize_) {
      Fail("BMP palette index " + std::to_string(index) + " out of range (" +
           std::to_string(paletteSize_) + " colours)");
    }
    return palette_[index];
  }

  int BitmapRow(std::int64_t fileRow) const {
    // Files normally store the bottom row first: with a height of 100, file row 0 is bitmap row
    // 99.
    return int(h_.topDown ? fileRow : h_.height - 1 - fileRow);
  }

  void ReadUncompressed(TBitmap32& bitmap) {
    const std::uint64_t width = std::uint64_t(h_.width);
    const std::uint64_t rowBits = width * h_.bitCount;
    const std::uint64_t rowBytes = (rowBits + 7) / 8;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so rowBytes is 15 and stride
    // 16.
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    // The padding after the last row is often left out; nothing else may be.
    const std::uint64_t needed = stride * std::uint64_t(h_.height - 1) + rowBytes;
    // Tested before the bitmap is allocated; the row loops below depend on it and do no bounds
    // checks of their own.
    if (needed > data_.size() - h_.pixelOffset) Fail("BMP pixel data truncated");

    bitmap.SetSize(int(h_.width), int(h_.height));
    const std::uint8_t* src = data_.data() + h_.pixelOffset;
    const Channel red(h_.masks[0]), green(h_.masks[1]), blue(h_.masks[2]);
    // The usual layout already matches TColor32, so those pixels can be copied whole instead of
    // scaled channel by channel.
    const bool plain32 = h_.bitCount == 32 && h_.masks[0] == 0x00FF0000 &&
                         h_.masks[1] == 0x0000FF00 && h_.masks[2] == 0x000000FF;
    const int w = int(h_.width);

    for (std::int64_t r = 0; r < h_.height; ++r, src += stride) {
      TColor32* dst = bitmap.ScanLine(BitmapRow(r));
      switch (h_.bitCount) {
        case 1:
          // The leftmost pixel is in the highest bit: x = 10 reads bit 5 of byte 1.
          for (int x = 0; x < w; ++x) dst[x] = PaletteColor((src[x >> 3] >> (7 - (x & 7))) & 1);
          break;
        case 4:
          for (int x = 0; x < w; ++x)
            dst[x] = PaletteColor((src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F);
          break;
        case 8:
          for (int x = 0; x < w; ++x) dst[x] = PaletteColor(src[x]);
          break;
        case 16:
          for (int x = 0; x < w; ++x) {
            const std::uint32_t p = GetU16(src + 2 * x);
            dst[x] = kOpaque | (red(p) << 16) | (green(p) << 8) | blue(p);
          }
          break;
        case 24: {
          const std::uint8_t* s = src;
          for (int x = 0; x < w; ++x, s += 3)
            dst[x] = kOpaque | (TColor32(s[2]) << 16) | (TColor32(s[1]) << 8) | s[0];
          break;
        }
        case 32:
          if (plain32) {
            for (int x = 0; x < w; ++x) dst[x] = kOpaque | GetU32(src + 4 * x);
          } else {
            for (int x = 0; x < w; ++x) {
              const std::uint32_t p = GetU32(src + 4 * x);
              dst[x] = kOpaque | (red(p) << 16) | (green(p) << 8) | blue(p);
            }
          }
          break;
      }
    }
  }

  // RLE8 / RLE4: pairs (count, value) give runs; (0, 0) ends a row, (0, 1)
  // the picture, (0, 2, dx, dy) moves right and up, (0, n) introduces n
  // literal pixels padded to a 16-bit boundary. Nothing is written outside
  // the picture: the part of a run or literal past the row's end is dropped
  // (some writers pad every row to its 4-byte stride that way), as are rows
  // past the last one and moves out of the picture; data that stops before
  // the picture is complete leaves the rest black.
  void ReadRle(TBitmap32& bitmap) {
    const std::size_t size = data_.size();
    const std::uint64_t pixels = std::uint64_t(h_.width) * std::uint64_t(h_.height);
    // Runs may be short and data may stop early, so no exact length can be demanded. This ratio
    // limits how large a bitmap a small file can ask for, and must come before SetSize.
    if (pixels > kBmpRleFreePixels && pixels / kBmpRlePixelsPerByte > size)
      Fail("BMP picture size does not match the amount of data");

    const bool rle4 = h_.compression == kBiRle4;
    bitmap.SetSize(int(h_.width), int(h_.height), kOpaque);
    const std::uint8_t* d = data_.data();
    std::size_t pos = h_.pixelOffset;
    // The position in file order; BitmapRow turns row into a bitmap line. Neither value goes
    // negative, so put needs to test only the upper bounds.
    std::int64_t x = 0, row = 0;
    // Writes pixel i of a run or literal that starts at x (if inside).
    const auto put = [&](std::int64_t at, TColor32 color) {
      if (row < h_.height && at < h_.width) bitmap.ScanLine(BitmapRow(row))[at] = color;
    };

    for (;;) {
      // pos never passes size, so this unsigned subtraction cannot wrap; every later advance of
      // pos keeps to that.
      if (size - pos < 2) return;  // the rest stays black
      const unsigned count = d[pos], value = d[pos + 1];
      pos += 2;
      if (count > 0) {
        if (!rle4) {
          const TColor32 color = PaletteColor(value);
          for (unsigned i = 0; i < count; ++i) put(x + i, color);
        } else {
          // The two nibbles alternate: count 5 with value 0x12 gives 1, 2, 1, 2, 1. In a run of
          // one pixel the second nibble is never drawn, so it is not checked against the palette.
          const TColor32 pair[2] = {PaletteColor(value >> 4),
                                    count > 1 ? PaletteColor(value & 0x0F) : 0};
          for (unsigned i = 0; i < count; ++i) put(x + i, pair[i & 1]);
        }
        x += count;
        continue;
      }
      switch (value) {
        case 0:  // end of row
          x = 0;
          ++row;
          break;
        case 1:  // end of picture
          return;
        case 2: {  // move
          if (size - pos < 2) return;
          // The move is relative and x is not reset; pixels passed over keep the black from
          // SetSize.
          x += d[pos];
          row += d[pos + 1];
          pos += 2;
          break;
        }
        default: {  // literal pixels
          // Five RLE4 literals take 3 bytes, and 4 with the padding.
          const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
          const std::uint8_t* s = d + pos;
          // Counts the pixels that are really present, two per byte for RLE4, so that cut-off data
          // still gives its last pixels before the return below.
          const unsigned available = unsigned(std::min<std::size_t>(
              value, rle4 ? (size - pos) * 2 : size - pos));
          for (unsigned i = 0; i < available; ++i) {
            const unsigned index = rle4 ? (s[i >> 1] >> ((i & 1) ? 0 : 4)) & 0x0F : s[i];
            put(x + i, PaletteColor(index));
          }
          if (available < value) return;  // cut off: the rest stays black
          x += value;
          // The padding byte may be missing at the end of the data, so the step is limited to what
          // is left.
          pos += std::min(size - pos, (bytes + 1) & ~std::size_t(1));
          break;
        }
      }
    }
  }

  std::span<const std::uint8_t> data_;
  std::string_view name_;
  std::uint64_t maxPixels_;
  Header h_;
  TColor32 palette_[256] = {};
  // Only the first paletteSize_ entries of palette_ come from the file; it stays 0 for depths
  // above 8.
  unsigned paletteSize_ = 0;
};

}  // namespace

void DecodeBmp(std::span<const std::uint8_t> data, TBitmap32& bitmap, std::string_view name,
               std::uint64_t maxPixels) {
  // Decoded into a separate bitmap, so the caller's picture is unchanged if reading throws.
  TBitmap32 decoded = BmpReader(data, name, maxPixels).Read();
  // Loading replaces the pixels, not the way the bitmap is drawn.
  decoded.DrawMode = bitmap.DrawMode;
  decoded.MasterAlpha = bitmap.MasterAlpha;
  decoded.StretchFilter = bitmap.StretchFilter;
  bitmap = std::move(decoded);
}

std::array<std::uint8_t, kBmp32HeaderSize> Bmp32Header(const TBitmap32& bitmap,
                                                       std::int32_t pixelsPerMetre) {
  if (bitmap.Empty()) throw ImageFileError("cannot write an empty picture as BMP");
  const std::uint64_t imageBytes = std::uint64_t(bitmap.Width()) * bitmap.Height() * 4;
  // The file size is stored in a 32-bit field; the sum is made in 64 bits so that too large a
  // picture is noticed instead of wrapping.
  if (kBmp32HeaderSize + imageBytes > std::numeric_limits<std::uint32_t>::max())
    throw ImageFileError("picture too large for a BMP file");

  std::array<std::uint8_t, kBmp32HeaderSize> out{};
  std::uint8_t* p = out.data();
  p[0] = 'B';
  p[1] = 'M';
  PutU32(p + 2, std::uint32_t(kBmp32HeaderSize + imageBytes));
  PutU32(p + 10, std::uint32_t(kBmp32HeaderSize));
  std::uint8_t* info = p + kFileHeaderSize;
  PutU32(info + 0, kInfoHeaderSize);
  PutU32(info + 4, std::uint32_t(bitmap.Width()));
  // A positive height declares the rows bottom-up, which is the order Bmp32Row delivers them in.
  PutU32(info + 8, std::uint32_t(bitmap.Height()));
  PutU16(info + 12, 1);   // planes
  PutU16(info + 14, 32);  // bits per pixel
  PutU32(info + 16, kBiRgb);
  PutU32(info + 20, std::uint32_t(imageBytes));
  PutU32(info + 24, std::uint32_t(pixelsPerMetre));
  PutU32(info + 28, std::uint32_t(pixelsPerMetre));
  // Colours used and important colours stay 0.
  return out;
}

void Bmp32Row(const TBitmap32& bitmap, int row, std::uint8_t* out) {
  // Row 0 is the bottom line of the picture. The row must lie in 0..Height - 1, and out must have
  // room for Width * 4 bytes; 32-bit rows need no padding.
  const TColor32* src = bitmap.ScanLine(bitmap.Height() - 1 - row);
  if constexpr (std::endian::native == std::endian::little) {
    // On a little-endian machine a TColor32 lies in memory as B, G, R, A, just as in the file.
    // Alpha is written as it is, though DecodeBmp sets it to 255 on reading.
    std::memcpy(out, src, std::size_t(bitmap.Width()) * 4);
  } else {
    for (int x = 0; x < bitmap.Width(); ++x) PutU32(out + 4 * x, src[x]);
  }
}

std::vector<std::uint8_t> EncodeBmp32(const TBitmap32& bitmap, std::int32_t pixelsPerMetre) {
  // Made first because it throws for an empty or too large picture, before the output buffer is
  // allocated.
  const auto header = Bmp32Header(bitmap, pixelsPerMetre);
  const std::size_t rowBytes = std::size_t(bitmap.Width()) * 4;
  // A 3 x 2 picture needs the header plus 2 rows of 12 bytes.
  std::vector<std::uint8_t> out(kBmp32HeaderSize + rowBytes * std::size_t(bitmap.Height()));
  std::memcpy(out.data(), header.data(), header.size());
  for (int row = 0; row < bitmap.Height(); ++row)
    Bmp32Row(bitmap, row, out.data() + kBmp32HeaderSize + std::size_t(row) * rowBytes);
  return out;
}

}  // namespace zb
