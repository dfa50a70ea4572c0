// SPDX-License-Identifier: GPL-3.0-or-later
// BMP reading: every pixel format, header version and row order, RLE
// streams, and damaged or hostile files.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>

#include "image_fixtures.h"
#include "imaging/bmp_codec.h"
#include "imaging/image_files.h"

namespace zb::test {
namespace {

// Builds BMP files in memory, writes them to a scratch directory and loads them back, so the
// decoder is exercised through the file loader. Tables drive three parameterised suites:
// uncompressed and bit-field formats, RLE streams, and damaged files. In the first, RawPixel
// supplies both the stored pixel and the value the expected colour is computed from, so the file
// and the check agree on what was written. The damaged files, apart from a bare file header, start
// from Valid8Bit or Rle8 and have something broken. A last test goes the other way and reads the
// writer's output at fixed offsets.
constexpr int kW = 9;  // odd, and more than one byte of 1-bit pixels
constexpr int kH = 3;

// Entry 1 is (70, 100, 231). Because 53 is odd, the red channel alone differs between any two of
// up to 256 entries, so a wrong index cannot pass as the right colour.
std::vector<TColor32> MakePalette(int n) {
  std::vector<TColor32> p;
  for (int i = 0; i < n; ++i)
    p.push_back(Color32((i * 53 + 17) & 255, (i * 97 + 3) & 255, (i * 31 + 200) & 255));
  return p;
}

// ---------------------------------------------------------------------------
// Uncompressed and bit-field variants

struct BmpVariant {
  const char* name;
  int headerSize;
  int bitCount;
  std::uint32_t compression;
  // Ends up as a negative height in the header, which is how a BMP marks rows stored top first.
  bool topDown;
  int paletteSize;           // entries written, up to 8 bits per pixel
  std::uint32_t colorsUsed;  // biClrUsed as written
  std::array<std::uint32_t, 4> fileMasks;   // written into the file
  // In red, green, blue order. Palette variants leave them zero and must not reach Scaled, where a
  // zero mask would mean a shift by 32.
  std::array<std::uint32_t, 3> pixelMasks;  // how the pixels are laid out
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing parameter
// instead of a dump of its bytes.
void PrintTo(const BmpVariant& c, std::ostream* os) { *os << c.name; }

constexpr std::array<std::uint32_t, 4> kNoMasks{};
// Channel masks in red, green, blue order; this one leaves bit 15 of a 16-bit pixel unused, which
// RawPixel fills with junk.
constexpr std::array<std::uint32_t, 3> k555{0x7C00, 0x03E0, 0x001F};
constexpr std::array<std::uint32_t, 3> k888{0xFF0000, 0x00FF00, 0x0000FF};

// A palette size above zero selects the indexed path in both RawPixel and the test. The file masks
// and the pixel masks are kept apart so that a row can store masks the reader must not use: the V4
// row writes 5-6-5 masks but lays its pixels out as 5-5-5. A colours-used value of 0 stands for
// the full table of the bit depth, hence 16 entries for the 4-bit row.
const BmpVariant kVariants[] = {
    {"Core1Bit", 12, 1, kBiRgb, false, 2, 0, kNoMasks, {}},
    {"Info1BitTopDown", 40, 1, kBiRgb, true, 2, 2, kNoMasks, {}},
    {"Info4BitColorsUsed0", 40, 4, kBiRgb, false, 16, 0, kNoMasks, {}},
    {"Info8Bit20Colors", 40, 8, kBiRgb, false, 20, 20, kNoMasks, {}},
    {"Core8Bit", 12, 8, kBiRgb, false, 256, 0, kNoMasks, {}},
    {"V5_8BitTopDown", 124, 8, kBiRgb, true, 7, 7, kNoMasks, {}},
    {"Info16BitDefault555", 40, 16, kBiRgb, false, 0, 0, kNoMasks, k555},
    {"Info16Bit565TopDown", 40, 16, kBiBitFields, true, 0, 0, {0xF800, 0x07E0, 0x001F, 0},
     {0xF800, 0x07E0, 0x001F}},
    {"V2_16Bit444", 52, 16, kBiBitFields, false, 0, 0, {0x0F00, 0x00F0, 0x000F, 0},
     {0x0F00, 0x00F0, 0x000F}},
    // Masks in a header are only meaningful with the bit-field compression.
    {"V4_16BitRgbIgnoresMasks", 108, 16, kBiRgb, false, 0, 0, {0xF800, 0x07E0, 0x001F, 0},
     k555},
    {"Core24Bit", 12, 24, kBiRgb, false, 0, 0, kNoMasks, k888},
    {"Info24BitTopDown", 40, 24, kBiRgb, true, 0, 0, kNoMasks, k888},
    {"Info32BitRgb", 40, 32, kBiRgb, false, 0, 0, kNoMasks, k888},
    {"Info32BitFieldsRedLow", 40, 32, kBiBitFields, false, 0, 0, {0xFF, 0xFF00, 0xFF0000, 0},
     {0xFF, 0xFF00, 0xFF0000}},
    {"Info32AlphaBitFields", 40, 32, kBiAlphaBitFields, false, 0, 0,
     {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, k888},
    {"V3_32Bit101010TopDown", 56, 32, kBiBitFields, true, 0, 0,
     {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, {0x3FF00000, 0x000FFC00, 0x000003FF}},
    {"V5_32BitFieldsAlphaLow", 124, 32, kBiBitFields, false, 0, 0,
     {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}, {0xFF000000, 0x00FF0000, 0x0000FF00}},
};

// Channel value of a bit-field pixel scaled to 0..255, rounded.
int Scaled(std::uint32_t pixel, std::uint32_t mask) {
  // Needs a non-zero mask with contiguous bits. For 0x7C00 the shift is 10 and max is 31, so a
  // channel value of 16 gives 16 * 255 / 31 = 131.6, rounded to 132.
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  return int(std::lround(double((pixel & mask) >> shift) * 255.0 / max));
}

// Raw pixel at (x, y): channels spread over their range, the first pixel
// at full scale, the second at zero, and junk in the bits outside the masks
// (alpha, unused) that must not show.
std::uint32_t RawPixel(const BmpVariant& v, int x, int y) {
  // The modulo keeps the index inside the palette that is written: with 7 entries, (2, 1) gives 14
  // % 7 = 0.
  if (v.paletteSize > 0) return std::uint32_t((x * 5 + y * 3 + 1) % v.paletteSize);
  std::uint32_t raw = 0, used = 0;
  for (int c = 0; c < 3; ++c) {
    const std::uint32_t mask = v.pixelMasks[std::size_t(c)];
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    // The channel term makes the three channels differ, so swapped masks show. Red at (2, 1) with
    // a 5-bit mask is 150 % 32 = 22.
    std::uint32_t value = std::uint32_t(x * 37 + y * 71 + c * 13 + 5) % (max + 1);
    if (x == 0 && y == 0) value = max;
    if (x == 1 && y == 0) value = 0;
    raw |= value << shift;
    used |= mask;
  }
  // Shifting a 32-bit value by 32 is undefined, so the full-width pixel needs its own case.
  const std::uint32_t bits = v.bitCount == 32 ? ~0u : (1u << v.bitCount) - 1;
  // Odd columns set all the spare bits and even columns some of them, so a decoder that lets them
  // leak into a channel or into alpha fails.
  const std::uint32_t junk = (x % 2) ? 0xFFFFFFFFu : 0x5A5A5A5Au;
  return raw | (junk & ~used & bits);
}

class BmpVariants : public ::testing::TestWithParam<BmpVariant> {};

// Writes the BMP the layout describes and loads it back through the file loader.
TBitmap32 LoadFromFile(const BmpLayout& layout) {
  // The directory object is a local, so it lives until the picture has been read into memory.
  ScratchDir dir;
  const auto path = dir / "picture.bmp";
  WriteBytes(path, BuildBmp(layout));
  TBitmap32 bitmap;
  LoadImageFile32(bitmap, path);
  return bitmap;
}

TEST_P(BmpVariants, DecodesEveryPixel) {
  const BmpVariant& v = GetParam();
  BmpLayout layout;
  layout.headerSize = v.headerSize;
  layout.width = kW;
  // The sign only changes the storage order; the expected picture below is the same either way.
  layout.height = v.topDown ? -kH : kH;
  layout.bitCount = v.bitCount;
  layout.compression = v.compression;
  layout.colorsUsed = v.colorsUsed;
  layout.palette = MakePalette(v.paletteSize);
  layout.masks = v.fileMasks;
  // The same flag goes to the packer, so header and row order agree and RawPixel can be asked in
  // picture coordinates.
  layout.pixels = PackRows(kW, kH, v.bitCount, v.topDown,
                         [&](int x, int y) { return RawPixel(v, x, y); });

  const TBitmap32 bitmap = LoadFromFile(layout);
  // The sizes are asserted before the loops, as reading pixels of a picture with other dimensions
  // would say nothing useful.
  ASSERT_EQ(bitmap.Width(), kW);
  ASSERT_EQ(bitmap.Height(), kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const std::uint32_t raw = RawPixel(v, x, y);
      TColor32 expected;
      if (v.paletteSize > 0) {
        expected = layout.palette[raw];
      } else {
        expected = Color32(Scaled(raw, v.pixelMasks[0]), Scaled(raw, v.pixelMasks[1]),
                           Scaled(raw, v.pixelMasks[2]));
      }
      ASSERT_EQ(bitmap.Pixel(x, y), expected) << "at " << x << "," << y;
    }
  }
  // These two constants do not pass through Scaled, so an error shared by Scaled and the decoder
  // still shows at both ends of the range.
  if (v.paletteSize == 0) {
    EXPECT_EQ(bitmap.Pixel(0, 0), 0xFFFFFFFFu);  // full-scale channels give 255
    EXPECT_EQ(bitmap.Pixel(1, 0), 0xFF000000u);
  }
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, BmpVariants, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// RLE streams, written by hand. Expected pictures are given top row first,
// one hex digit per palette index, '.' where the stream leaves the pixel
// untouched (black).

struct RleCase {
  const char* name;
  std::uint32_t compression;
  bool topDown;
  Bytes stream;
  // Each string needs kW characters, because the test indexes it by column.
  std::array<const char*, kH> expected;
};

void PrintTo(const RleCase& c, std::ostream* os) { *os << c.name; }

// A pair (n, v) with n above 0 is a run. After a 0 byte, 0 ends the row, 1 ends the picture, 2
// moves by the next two bytes, and 3 or more copies that many literal pixels, padded to an even
// number of bytes. In the first case 4,1 then three literals then 2,5 fill the bottom row as
// 111123455. The next row draws 66, moves from column 2 to column 6 and up one row, and draws 777
// there.
const RleCase kRleCases[] = {
    {"Rle8RunsLiteralsMoves",
     kBiRle8,
     false,
     {4, 1,  0, 3, 2, 3, 4, 0,  2, 5,  0, 0,   // bottom row, literal padded
      2, 6,  0, 2, 4, 1,                       // move 4 right, 1 up
      3, 7,  0, 1},
     {"......777", "66.......", "111123455"}},
    {"Rle8EvenLiteralTopDown",
     kBiRle8,
     true,
     {0, 4, 8, 9, 10, 11,  5, 12,  0, 0,  9, 13,  0, 0,  0, 1},
     {"89ABCCCCC", "DDDDDDDDD", "........."}},
    {"Rle4AlternatingNibbles",
     kBiRle4,
     false,
     {5, 0x12,  0, 3, 0x34, 0x50,  1, 0x60,  0, 0,
      0, 5, 0x78, 0x9A, 0xB0, 0,  0, 0,
      4, 0xCD,  0, 1},
     {"CDCD.....", "789AB....", "121213456"}},
    // The last row ends the data without an end-of-bitmap marker.
    {"Rle8NoEndMarkerAfterLastRow",
     kBiRle8,
     false,
     {9, 1,  0, 0,  9, 2,  0, 0,  9, 3,  0, 0},
     {"333333333", "222222222", "111111111"}},
    // Whatever lies outside the picture is dropped, the rest drawn.
    {"Rle8RunPastRowEndClipped", kBiRle8, false, {10, 1,  0, 1},
     {".........", ".........", "111111111"}},
    {"Rle8LiteralPastRowEndClipped", kBiRle8, false, {5, 1,  0, 5, 2, 2, 2, 2, 2, 0,  0, 1},
     {".........", ".........", "111112222"}},
    {"Rle8MovePastRowEndDropsTheRestOfTheRow", kBiRle8, false,
     {0, 2, 10, 0,  3, 1,  0, 0,  2, 3,  0, 1},
     {".........", "33.......", "........."}},
    {"Rle8MovePastTopDrawsNothing", kBiRle8, false, {0, 2, 0, 4,  3, 1,  0, 1},
     {".........", ".........", "........."}},
    {"Rle8RowsPastTopDropped", kBiRle8, false,
     {9, 1, 0, 0,  9, 2, 0, 0,  9, 3, 0, 0,  4, 4,  0, 1},
     {"333333333", "222222222", "111111111"}},
    {"Rle4RunPastRowEndClipped", kBiRle4, true, {12, 0x56,  0, 0,  0, 1},
     {"565656565", ".........", "........."}},
    // Data that stops early leaves the rest of the picture black.
    {"Rle8EndsMidPicture", kBiRle8, false, {4, 1}, {".........", ".........", "1111....."}},
    {"Rle8LiteralCutOff", kBiRle8, false, {0, 9, 1, 2}, {".........", ".........", "12......."}},
};

class RleStreams : public ::testing::TestWithParam<RleCase> {};

TEST_P(RleStreams, DecodeToExpectedPicture) {
  const RleCase& c = GetParam();
  BmpLayout layout;
  layout.width = kW;
  layout.height = c.topDown ? -kH : kH;
  // The bit count has to match the compression; a mismatch is one of the damaged files further
  // down.
  layout.bitCount = c.compression == kBiRle4 ? 4 : 8;
  layout.compression = c.compression;
  layout.palette = MakePalette(16);
  layout.colorsUsed = 16;
  layout.pixels = c.stream;

  const TBitmap32 bitmap = LoadFromFile(layout);
  ASSERT_EQ(bitmap.Width(), kW);
  ASSERT_EQ(bitmap.Height(), kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const char ch = c.expected[std::size_t(y)][x];
      // Palette entry 0 is (17, 3, 200) and none of the 16 entries is black, so an untouched pixel
      // is distinguishable from one drawn with index 0.
      const TColor32 expected =
          ch == '.' ? 0xFF000000u : layout.palette[std::stoul(std::string(1, ch), nullptr, 16)];
      ASSERT_EQ(bitmap.Pixel(x, y), expected) << "at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, RleStreams, ::testing::ValuesIn(kRleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// RLE as ImageMagick writes it (convert ... -compress RLE BMP3:): runs only,
// every row padded with index 0 to its 4-byte stride by runs past the row's
// end, (0, 0) after each row and (0, 1) at the end. The same layout in 4-bit
// runs for RLE4.
Bytes PaddedRowsRle(int width, int height, bool rle4, unsigned (*index)(int x, int y)) {
  // Counted in pixels, not bytes: a 4-byte unit holds 8 pixels in RLE4 and 4 in RLE8. Width 9
  // becomes 16 in RLE4 and 12 in RLE8.
  const int stride = rle4 ? (width * 4 + 31) / 32 * 8 : (width + 3) / 4 * 4;
  Bytes out;
  for (int row = 0; row < height; ++row) {
    std::vector<unsigned> line(std::size_t(stride), 0);
    // Rows go out bottom first, so stream row 0 is picture row height - 1. Entries from width up
    // to the stride keep index 0.
    for (int x = 0; x < width; ++x) line[std::size_t(x)] = index(x, height - 1 - row);
    for (int x = 0; x < stride;) {
      // The count is a single byte, so a run stops at 255. Runs do not stop at the picture's edge:
      // trailing pixels of index 0 merge with the padding, and a decoder must clip such a run
      // rather than drop it.
      int n = 1;
      while (x + n < stride && n < 255 && line[std::size_t(x + n)] == line[std::size_t(x)]) ++n;
      const unsigned v = line[std::size_t(x)];
      out.push_back(std::uint8_t(n));
      // An RLE4 run alternates between the two nibbles, so both get the same index: 5 becomes
      // 0x55. Indices must stay below 16 there.
      out.push_back(std::uint8_t(rle4 ? v << 4 | v : v));
      x += n;
    }
    // The last row gets this marker too, so the end-of-picture code arrives when the position is
    // already above the top row.
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

TEST(RlePaddedRows, OddWidthsLoadWithEveryPixel) {
  // None of these widths is a multiple of 4, so every row has padding in both encodings.
  for (bool rle4 : {false, true})
    for (int width : {1, 2, 3, 5, 7, 9, 13, 31, 301}) {
      SCOPED_TRACE((rle4 ? "RLE4 width " : "RLE8 width ") + std::to_string(width));
      // Column 0 gets 8 to 14 and the other columns 0 to 6, so padding that wrapped into the next
      // row would be seen at once. The plus sign turns the lambda into the plain function pointer
      // PaddedRowsRle takes.
      const auto index = +[](int x, int y) { return unsigned((x / 3 + y * 5) % 7 + (x == 0 ? 8 : 0)); };
      BmpLayout layout;
      layout.width = width;
      layout.height = 4;
      layout.bitCount = rle4 ? 4 : 8;
      layout.compression = rle4 ? kBiRle4 : kBiRle8;
      layout.palette = MakePalette(16);
      layout.colorsUsed = 16;
      layout.pixels = PaddedRowsRle(width, 4, rle4, index);
      const TBitmap32 bitmap = LoadFromFile(layout);
      ASSERT_EQ(bitmap.Width(), width);
      ASSERT_EQ(bitmap.Height(), 4);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(bitmap.Pixel(x, y), layout.palette[index(x, y)]) << x << "," << y;
    }
}

TEST(RlePaddedRows, StreamOfAFiveByThreePicture) {
  // The pixel data of `convert -size 5x3 xc:red -fill blue -draw "point 1,1"
  // -fill green -draw "point 4,0" -colors 4 -type Palette -compress RLE BMP3:`,
  // byte for byte: rows of 8 pixels for a width of 5.
  const Bytes stream = {8, 0, 0, 0,  1, 0, 1, 2, 6, 0, 0, 0,  4, 0, 1, 1, 3, 0, 0, 0,  0, 1};
  // Ties the generator to a known stream, which backs up the widths tested above. In the middle
  // row the run of 6 is three real pixels plus three of padding.
  EXPECT_EQ(stream, PaddedRowsRle(5, 3, false, +[](int x, int y) {
              return unsigned(x == 1 && y == 1 ? 2 : x == 4 && y == 0 ? 1 : 0);
            }));
  BmpLayout layout;
  layout.width = 5;
  layout.height = 3;
  layout.bitCount = 8;
  layout.compression = kBiRle8;
  layout.palette = MakePalette(4);
  layout.colorsUsed = 4;
  layout.pixels = stream;
  const TBitmap32 bitmap = LoadFromFile(layout);
  ASSERT_EQ(bitmap.Width(), 5);
  EXPECT_EQ(bitmap.Pixel(4, 0), layout.palette[1]);
  EXPECT_EQ(bitmap.Pixel(1, 1), layout.palette[2]);
  EXPECT_EQ(bitmap.Pixel(0, 0), layout.palette[0]);
  EXPECT_EQ(bitmap.Pixel(4, 2), layout.palette[0]);
}

// ---------------------------------------------------------------------------
// Damaged and hostile files: each must raise ImageFileError naming the file,
// leave the bitmap alone, and allocate nothing big.

BmpLayout Valid8Bit() {
  // Indices reach 8 + 2 = 10, well inside the 20 colours, so a case built on this fails for its
  // own change and not for a bad index.
  BmpLayout s;
  s.width = kW;
  s.height = kH;
  s.bitCount = 8;
  s.palette = MakePalette(20);
  s.colorsUsed = 20;
  s.pixels = PackRows(kW, kH, 8, false, [](int x, int y) { return std::uint32_t(x + y); });
  return s;
}

// The size is independent of the stream, which lets a case declare a huge picture over two bytes
// of data.
BmpLayout Rle8(Bytes stream, int width = kW, int height = kH) {
  BmpLayout s;
  s.width = width;
  s.height = height;
  s.bitCount = 8;
  s.compression = kBiRle8;
  s.palette = MakePalette(4);
  s.colorsUsed = 4;
  s.pixels = std::move(stream);
  return s;
}

// Works on its own copy, so a change made for one case does not carry over to another.
BmpLayout With(BmpLayout s, const std::function<void(BmpLayout&)>& change) {
  change(s);
  return s;
}

// The offset must leave room for four bytes. Offset 10 is the start of the pixel data and offset
// 14 the info header size.
Bytes Patched(Bytes b, std::size_t at, std::uint32_t value) {
  PutU32(b, at, value);
  return b;
}

// Holds a function rather than the bytes, so the files, some of them megabytes long, are built
// when their test runs and not while the table is initialised.
struct HostileBmp {
  const char* name;
  std::function<Bytes()> make;
};

void PrintTo(const HostileBmp& c, std::ostream* os) { *os << c.name; }

// Each file keeps its BM signature, since the test first asserts that the type is recognised. The
// most negative height is listed because negating INT_MIN overflows an int, so taking the absolute
// value in the obvious way does not work.
const HostileBmp kHostile[] = {
    {"TruncatedHeader",
     [] {
       Bytes b = BuildBmp(Valid8Bit());
       // Leaves the 14-byte file header and 16 bytes of the info header, less than the size that
       // header declares.
       b.resize(30);
       return b;
     }},
    {"FileHeaderOnly", [] { return Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}; }},
    {"UnknownHeaderSize", [] { return Patched(BuildBmp(Valid8Bit()), 14, 30); }},
    {"HugeUncompressed",
     [] { return BuildBmp(With(Valid8Bit(), [](BmpLayout& s) { s.width = s.height = 100000; })); }},
    {"LargeUncompressedInTinyFile",  // under the pixel cap, but no data for it
     [] {
       return BuildBmp(With(Valid8Bit(), [](BmpLayout& s) {
         // Declares 10000 * 10000 * 3 = 300,000,000 bytes of pixels while the data stays that of
         // the 9 x 3 picture.
         s.width = s.height = 10000;
         s.bitCount = 24;
         s.palette.clear();
       }));
     }},
    {"HugeRle", [] { return BuildBmp(Rle8({0, 1}, 100000, 100000)); }},
    {"RleSizeBeyondData", [] { return BuildBmp(Rle8({0, 1}, 16000, 16000)); }},
    {"RleGigabyteFromAQuarterMegabyte",  // enough bytes for its ratio, far too few per pixel
     [] {
       // 16384 x 16384 is 268,435,456 pixels, just under 1,020 for each of these bytes. A two-byte
       // run covers at most 255 pixels, so the stream could not draw them.
       Bytes stream(263200, 0);
       stream[1] = 1;  // end of picture, then padding
       return BuildBmp(Rle8(stream, 16384, 16384));
     }},
    {"OneBitPictureOverTheCheckedSize",  // 8 MB of data, 268 MB of pixels
     [] {
       return BuildBmp(With(Valid8Bit(), [](BmpLayout& s) {
         s.width = 8192;
         s.height = 8193;
         s.bitCount = 1;
         s.palette = MakePalette(2);
         s.colorsUsed = 2;
         // A row is 1024 bytes, already a multiple of 4, so the data is complete and the size
         // alone is at fault. In memory the picture needs 8192 * 8193 * 4 = 268,468,224 bytes, one
         // row more than 256 MiB.
         s.pixels.assign(std::size_t(8192 / 8) * 8193, 0x55);
       }));
     }},
    {"ZeroWidth", [] { return BuildBmp(With(Valid8Bit(), [](BmpLayout& s) { s.width = 0; })); }},
    {"NegativeWidth",
     [] { return BuildBmp(With(Valid8Bit(), [](BmpLayout& s) { s.width = -9; })); }},
    {"ZeroHeight", [] { return BuildBmp(With(Valid8Bit(), [](BmpLayout& s) { s.height = 0; })); }},
    {"MostNegativeHeight",
     [] { return BuildBmp(With(Valid8Bit(), [](BmpLayout& s) { s.height = INT_MIN; })); }},
    {"TwoPlanes", [] { return BuildBmp(With(Valid8Bit(), [](BmpLayout& s) { s.planes = 2; })); }},
    {"SevenBitsPerPixel",
     [] { return BuildBmp(With(Valid8Bit(), [](BmpLayout& s) { s.bitCount = 7; })); }},
    {"BitFieldsWith24Bits",
     [] {
       return BuildBmp(With(Valid8Bit(), [](BmpLayout& s) {
         s.bitCount = 24;
         s.compression = kBiBitFields;
         s.palette.clear();
       }));
     }},
    {"Rle8With4Bits",
     [] { return BuildBmp(With(Rle8({0, 1}), [](BmpLayout& s) { s.bitCount = 4; })); }},
    {"EmbeddedJpeg",
     [] { return BuildBmp(With(Valid8Bit(), [](BmpLayout& s) { s.compression = kBiJpeg; })); }},
    {"BitFieldMasksCutOff",
     [] {
       Bytes b = BuildBmp(With(Valid8Bit(), [](BmpLayout& s) {
         s.bitCount = 32;
         s.compression = kBiBitFields;
         s.palette.clear();
       }));
       // With a 40-byte info header the masks start at 54, so 58 bytes hold the first of them and
       // end there.
       b.resize(58);
       return b;
     }},
    {"PixelOffsetPastEnd",
     [] {
       Bytes b = BuildBmp(Valid8Bit());
       // Ten bytes beyond the end, so not even the first pixel can be read.
       return Patched(b, 10, std::uint32_t(b.size() + 10));
     }},
    {"PixelOffsetInsideHeader", [] { return Patched(BuildBmp(Valid8Bit()), 10, 20); }},
    {"PixelDataTruncated",
     [] {
       Bytes b = BuildBmp(Valid8Bit());
       // A row of 9 pixels is padded to 12 bytes, so 5 bytes take the 3 padding bytes and 2 real
       // pixels of the last stored row.
       b.resize(b.size() - 5);
       return b;
     }},
    {"PaletteMissing",
     [] { return BuildBmp(With(Valid8Bit(), [](BmpLayout& s) { s.palette.clear(); })); }},
    {"PaletteIndexOutOfRange",
     [] {
       return BuildBmp(With(Valid8Bit(), [](BmpLayout& s) {
         // The pixels still use indices up to 10, so those from 4 upwards have no colour.
         s.palette.resize(4);
         s.colorsUsed = 4;
       }));
     }},
    {"RleIndexOutOfRange", [] { return BuildBmp(Rle8({3, 9, 0, 1})); }},
};

class HostileBmps : public ::testing::TestWithParam<HostileBmp> {};

// Both loading functions are tried on the same file, and after each the bitmap must equal what it
// was before.
TEST_P(HostileBmps, RaiseErrorNamingFileAndKeepBitmap) {
  ScratchDir dir;
  const auto path = dir / (std::string(GetParam().name) + ".bmp");
  WriteBytes(path, GetParam().make());
  // Without this, a file rejected for its type would pass the test and never reach the BMP
  // decoder.
  ASSERT_EQ(DetectImageFileType(path), iftBmp);

  const TBitmap32 original(2, 2, 0x12345678u);
  TBitmap32 bitmap = original;
  // Declared once the file has been built and written, so it spans the two loads but not the
  // making of the test data.
  AddressSpaceLimit noHugeAllocations;
  ExpectImageFileError([&] { LoadImageFile32(bitmap, path); }, path.string());
  EXPECT_EQ(bitmap, original);
  ExpectImageFileError([&] { LoadPicture32(bitmap, path); }, path.string());
  EXPECT_EQ(bitmap, original);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileBmps, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Writer

TEST(BmpWriter, HeaderFieldsAndBottomUpRowsWithAlpha) {
  // The four channels differ within each pixel and alpha runs from 0 to 180, so swapped bytes or a
  // forced opaque alpha would be noticed.
  TBitmap32 bitmap(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      bitmap.SetPixel(x, y, Color32(10 * x + 1, 20 * y + 2, 30 + x + y, 40 * x + 100 * y));

  const Bytes b = EncodeBmp32(bitmap);
  // Three pixels of 4 bytes need no padding, so two rows take 24 bytes. The size is asserted
  // because everything below indexes into the buffer.
  ASSERT_EQ(b.size(), 54u + 24u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(GetU32(b, 2), 78u);   // file size
  EXPECT_EQ(GetU32(b, 10), 54u);  // pixel data offset
  EXPECT_EQ(GetU32(b, 14), 40u);  // info header size
  EXPECT_EQ(GetU32(b, 18), 3u);
  EXPECT_EQ(GetU32(b, 22), 2u);  // positive: bottom-up
  EXPECT_EQ(GetU16(b, 26), 1u);
  EXPECT_EQ(GetU16(b, 28), 32u);
  EXPECT_EQ(GetU32(b, 30), 0u);  // BI_RGB
  EXPECT_EQ(GetU32(b, 34), 24u);
  EXPECT_EQ(GetU32(b, 38), 0u);  // resolution
  EXPECT_EQ(GetU32(b, 42), 0u);
  EXPECT_EQ(GetU32(b, 46), 0u);
  EXPECT_EQ(GetU32(b, 50), 0u);
  for (int r = 0; r < 2; ++r) {
    for (int x = 0; x < 3; ++x) {
      // File row 0 is the bottom row of the picture, hence 1 - r.
      const TColor32 c = bitmap.Pixel(x, 1 - r);
      // Pixel (1, 1) is (11, 22, 32) with alpha 140 and lands at offset 58, stored as 32, 22, 11,
      // 140.
      const std::size_t at = 54 + std::size_t(r) * 12 + std::size_t(x) * 4;
      EXPECT_EQ(b[at + 0], BlueOf(c));
      EXPECT_EQ(b[at + 1], GreenOf(c));
      EXPECT_EQ(b[at + 2], RedOf(c));
      EXPECT_EQ(b[at + 3], AlphaOf(c));
    }
  }
}

}  // namespace
}  // namespace zb::test
