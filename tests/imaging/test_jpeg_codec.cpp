// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG reading (every colour model, reduced scales, damaged data) and the
// JPEG writer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <tuple>

#include "image_fixtures.h"
#include "imaging/jpeg_codec.h"

namespace zb::test {
namespace {

// 32 x 32 pictures made of four flat 16 x 16 quadrants (large enough for
// subsampled chroma), checked in the middle of each quadrant.
constexpr int kSide = 32;
constexpr int kTolerance = 8;

using Quadrants = std::array<std::array<int, 4>, 4>;  // per quadrant: channel values

int QuadrantOf(int x, int y) { return (y / 16) * 2 + x / 16; }

Bytes QuadrantSamples(int components, const Quadrants& q) {
  Bytes out;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      for (int c = 0; c < components; ++c)
        out.push_back(std::uint8_t(q[std::size_t(QuadrantOf(x, y))][std::size_t(c)]));
  return out;
}

const Quadrants kRgb{{{200, 40, 30, 0}, {30, 180, 60, 0}, {40, 60, 200, 0}, {128, 128, 128, 0}}};
const Quadrants kGrey{{{30, 0, 0, 0}, {100, 0, 0, 0}, {170, 0, 0, 0}, {240, 0, 0, 0}}};
const Quadrants kCmyk{
    {{20, 200, 240, 230}, {220, 30, 180, 200}, {200, 180, 20, 250}, {60, 90, 120, 128}}};

std::array<TColor32, 4> RgbColors(const Quadrants& q) {
  std::array<TColor32, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = Color32(q[i][0], q[i][1], q[i][2]);
  return out;
}

std::array<TColor32, 4> GreyColors() {
  std::array<TColor32, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = Color32(kGrey[i][0], kGrey[i][0], kGrey[i][0]);
  return out;
}

// Inks as stored: Adobe files keep them inverted (255 = no ink).
std::array<TColor32, 4> CmykColors(bool inverted) {
  std::array<TColor32, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto ch = [&](int c) {
      const double k = inverted ? kCmyk[i][3] : 255 - kCmyk[i][3];
      const double v = inverted ? kCmyk[i][std::size_t(c)] : 255 - kCmyk[i][std::size_t(c)];
      return int(std::lround(v * k / 255.0));
    };
    out[i] = Color32(ch(0), ch(1), ch(2));
  }
  return out;
}

TBitmap32 RgbPicture(const Quadrants& q) {
  TBitmap32 b(kSide, kSide);
  const auto colors = RgbColors(q);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) b.SetPixel(x, y, colors[std::size_t(QuadrantOf(x, y))]);
  return b;
}

RawJpeg Raw(int components, J_COLOR_SPACE in, const Quadrants& q) {
  RawJpeg r;
  r.width = r.height = kSide;
  r.components = components;
  r.inSpace = in;
  r.samples = QuadrantSamples(components, q);
  return r;
}

bool IsProgressive(const Bytes& jpeg) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  const bool progressive = cinfo.progressive_mode;
  jpeg_destroy_decompress(&cinfo);
  return progressive;
}

struct JpegCase {
  const char* name;
  std::function<Bytes()> make;
  std::function<std::array<TColor32, 4>()> expected;
  bool progressive;
};

void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }

const JpegCase kJpegCases[] = {
    {"OurBaseline32", [] { return EncodeJpeg(RgbPicture(kRgb), 95); },
     [] { return RgbColors(kRgb); }, false},
    {"OurProgressive24",
     [] {
       TBitmap24 b;
       AssignTo24(RgbPicture(kRgb), b);
       return EncodeJpeg(b, 95, true);
     },
     [] { return RgbColors(kRgb); }, true},
    {"LibjpegRgbAsRgb",  // stored as RGB rather than YCbCr (Adobe transform 0)
     [] {
       RawJpeg r = Raw(3, JCS_RGB, kRgb);
       r.fileSpace = JCS_RGB;
       return WriteRawJpeg(r);
     },
     [] { return RgbColors(kRgb); }, false},
    {"LibjpegGreyscale", [] { return WriteRawJpeg(Raw(1, JCS_GRAYSCALE, kGrey)); }, GreyColors,
     false},
    {"LibjpegGreyscaleProgressive",
     [] {
       RawJpeg r = Raw(1, JCS_GRAYSCALE, kGrey);
       r.progressive = true;
       return WriteRawJpeg(r);
     },
     GreyColors, true},
    {"LibjpegCmykAdobe", [] { return WriteRawJpeg(Raw(4, JCS_CMYK, kCmyk)); },
     [] { return CmykColors(true); }, false},
    {"LibjpegCmykPlain",
     [] {
       RawJpeg r = Raw(4, JCS_CMYK, kCmyk);
       r.adobeMarker = false;
       return WriteRawJpeg(r);
     },
     [] { return CmykColors(false); }, false},
    {"LibjpegYcckProgressive",
     [] {
       RawJpeg r = Raw(4, JCS_CMYK, kCmyk);
       r.fileSpace = JCS_YCCK;
       r.progressive = true;
       return WriteRawJpeg(r);
     },
     [] { return CmykColors(true); }, true},
};

class JpegDecoding : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegDecoding, GivesOpaqueColorsOfEachQuadrant) {
  const JpegCase& c = GetParam();
  const Bytes jpeg = c.make();
  ASSERT_EQ(IsProgressive(jpeg), c.progressive);
  ScratchDir dir;
  const auto path = dir / "picture.jpg";
  WriteBytes(path, jpeg);
  ASSERT_EQ(DetectImageFileType(path), iftJpeg);

  TBitmap32 bitmap;
  LoadImageFile32(bitmap, path);
  ASSERT_EQ(bitmap.Width(), kSide);
  ASSERT_EQ(bitmap.Height(), kSide);
  EXPECT_TRUE(AllOpaque(bitmap));
  const auto expected = c.expected();
  for (int q = 0; q < 4; ++q) {
    for (int y = 6; y < 10; ++y) {
      for (int x = 6; x < 10; ++x) {
        const int px = x + 16 * (q % 2), py = y + 16 * (q / 2);
        ASSERT_LE(ColorDistance(bitmap.Pixel(px, py), expected[std::size_t(q)]), kTolerance)
            << std::hex << "quadrant " << q << " got " << bitmap.Pixel(px, py) << " expected "
            << expected[std::size_t(q)];
      }
    }
  }

  // The 24-bit loader decodes to exactly the same colours.
  TBitmap24 bitmap24, expected24;
  LoadImageFile24(bitmap24, path);
  AssignTo24(bitmap, expected24);
  EXPECT_EQ(bitmap24, expected24);
}

INSTANTIATE_TEST_SUITE_P(ColorModels, JpegDecoding, ::testing::ValuesIn(kJpegCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Reduced scales: sides rounded up, colours kept.

struct ScaleCase {
  int scale;
  int width, height;
};

class JpegScales : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(JpegScales, SidesRoundedUpForBaselineAndProgressive) {
  const ScaleCase& s = GetParam();
  const TColor32 color = Color32(90, 160, 220);
  const TBitmap32 picture(37, 21, color);
  ScratchDir dir;
  for (bool progressive : {false, true}) {
    const auto path = dir / (progressive ? "p.jpg" : "b.jpg");
    SaveJpeg(picture, path, 95, progressive);
    TBitmap32 bitmap;
    LoadImageFile32Scaled(bitmap, path, s.scale);
    ASSERT_EQ(bitmap.Width(), s.width) << "progressive " << progressive;
    ASSERT_EQ(bitmap.Height(), s.height) << "progressive " << progressive;
    EXPECT_TRUE(AllOpaque(bitmap));
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        ASSERT_LE(ColorDistance(bitmap.Pixel(x, y), color), kTolerance) << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, JpegScales,
                         ::testing::Values(ScaleCase{1, 37, 21}, ScaleCase{2, 19, 11},
                                           ScaleCase{4, 10, 6}, ScaleCase{8, 5, 3}),
                         [](const auto& info) {
                           return "OneIn" + std::to_string(info.param.scale);
                         });

struct AtLeastCase {
  int minSide;
  int width, height;
};

class JpegAtLeast : public ::testing::TestWithParam<AtLeastCase> {};

TEST_P(JpegAtLeast, SmallestScaleKeepingBothSides) {
  ScratchDir dir;
  const auto path = dir / "wide.jpg";
  SaveJpeg(TBitmap32(200, 120, Color32(200, 100, 50)), path, 90);
  TBitmap32 bitmap;
  LoadImageFile32AtLeast(bitmap, path, GetParam().minSide);
  EXPECT_EQ(bitmap.Width(), GetParam().width);
  EXPECT_EQ(bitmap.Height(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Sides, JpegAtLeast,
                         ::testing::Values(AtLeastCase{15, 25, 15}, AtLeastCase{16, 50, 30},
                                           AtLeastCase{60, 100, 60}, AtLeastCase{61, 200, 120},
                                           AtLeastCase{500, 200, 120}),
                         [](const auto& info) {
                           return "Min" + std::to_string(info.param.minSide);
                         });

TEST(JpegScales, CmykDecodesAtReducedScaleToo) {
  ScratchDir dir;
  const auto path = dir / "cmyk.jpg";
  WriteBytes(path, WriteRawJpeg(Raw(4, JCS_CMYK, kCmyk)));
  TBitmap32 bitmap;
  LoadImageFile32Scaled(bitmap, path, 4);
  ASSERT_EQ(bitmap.Width(), 8);
  ASSERT_EQ(bitmap.Height(), 8);
  EXPECT_LE(ColorDistance(bitmap.Pixel(1, 1), CmykColors(true)[0]), kTolerance);
  EXPECT_LE(ColorDistance(bitmap.Pixel(6, 6), CmykColors(true)[3]), kTolerance);
}

// ---------------------------------------------------------------------------
// EXIF orientation: a photo stored sideways is turned upright on loading.

TEST(JpegOrientation, EveryOrientationShowsThePhotoUpright) {
  // Stored 64 x 32: red top left, green top right, blue bottom left, grey
  // bottom right. Where the stored top-left (red) and top-right (green)
  // corners appear once the photo is upright, as (column, row) of the
  // upright picture's 2 x 2 quadrants.
  TBitmap32 stored(64, 32, Color32(128, 128, 128));
  stored.FillRect(TRect{0, 0, 32, 16}, Color32(220, 30, 30));
  stored.FillRect(TRect{32, 0, 64, 16}, Color32(30, 200, 40));
  stored.FillRect(TRect{0, 16, 32, 32}, Color32(30, 40, 220));
  const Bytes jpeg = EncodeJpeg(stored, 95);
  struct Case {
    int orientation;
    bool bigEndian;
    int redCol, redRow, greenCol, greenRow;
  } cases[] = {{1, false, 0, 0, 1, 0}, {2, false, 1, 0, 0, 0}, {3, true, 1, 1, 0, 1},
               {4, false, 0, 1, 1, 1}, {5, false, 0, 0, 0, 1}, {6, false, 1, 0, 1, 1},
               {6, true, 1, 0, 1, 1},  {7, false, 1, 1, 1, 0}, {8, true, 0, 1, 0, 0},
               {9, false, 0, 0, 1, 0}};  // no such orientation: as stored
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation) + (c.bigEndian ? " MM" : " II"));
    const auto path = dir / "photo.jpg";
    WriteBytes(path, WithOrientation(jpeg, c.orientation, c.bigEndian));
    const bool turned = c.orientation >= 5 && c.orientation <= 8;
    const int w = turned ? 32 : 64, h = turned ? 64 : 32;
    const auto at = [&](const TBitmap32& b, int col, int row) {
      return b.Pixel(b.Width() * (2 * col + 1) / 4, b.Height() * (2 * row + 1) / 4);
    };
    TBitmap32 full, reduced;
    LoadImageFile32(full, path);
    LoadImageFile32AtLeast(reduced, path, 4);  // 1/8: 8 x 4 stored
    for (const TBitmap32* b : {&full, &reduced}) {
      const int scale = b == &full ? 1 : 8;
      ASSERT_EQ(b->Width(), w / scale);
      ASSERT_EQ(b->Height(), h / scale);
      EXPECT_LE(ColorDistance(at(*b, c.redCol, c.redRow), Color32(220, 30, 30)), 24) << scale;
      EXPECT_LE(ColorDistance(at(*b, c.greenCol, c.greenRow), Color32(30, 200, 40)), 24) << scale;
    }
    // The 24-bit loader of the batch tools turns it the same way.
    TBitmap24 tool;
    LoadImageFile24(tool, path);
    ASSERT_EQ(tool.Width(), w);
    ASSERT_EQ(tool.Height(), h);
    const std::uint8_t* red = tool.ScanLine(h * (2 * c.redRow + 1) / 4) + 3 * (w * (2 * c.redCol + 1) / 4);
    EXPECT_GT(red[2], 180);  // B, G, R
    EXPECT_LT(red[0], 80);
  }
}

// CMYK rows are converted and grey ones widened on their way to the upright
// place, in both bitmap kinds.
TEST(JpegOrientation, CmykAndGreyPicturesAreTurnedToo) {
  const struct {
    const char* name;
    Bytes jpeg;
    std::array<TColor32, 4> colors;
  } cases[] = {{"cmyk", WriteRawJpeg(Raw(4, JCS_CMYK, kCmyk)), CmykColors(true)},
               {"grey", WriteRawJpeg(Raw(1, JCS_GRAYSCALE, kGrey)), GreyColors()}};
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / (std::string(c.name) + ".jpg");
    WriteBytes(path, WithOrientation(c.jpeg, 6));
    TBitmap32 bitmap;
    LoadImageFile32(bitmap, path);
    TBitmap24 tool;
    LoadImageFile24(tool, path);
    const auto toolPixel = [&](int x, int y) {
      const std::uint8_t* p = tool.ScanLine(y) + 3 * x;
      return Color32(p[2], p[1], p[0]);
    };
    // A quarter turn right: the stored bottom-left quadrant comes top left,
    // top left comes top right, bottom right comes bottom left.
    const int near = kSide / 4, far = kSide * 3 / 4;
    for (const auto& [x, y, quadrant] : {std::tuple{near, near, 2}, std::tuple{far, near, 0},
                                         std::tuple{near, far, 3}, std::tuple{far, far, 1}}) {
      EXPECT_LE(ColorDistance(bitmap.Pixel(x, y), c.colors[std::size_t(quadrant)]), kTolerance);
      EXPECT_LE(ColorDistance(toolPixel(x, y), c.colors[std::size_t(quadrant)]), kTolerance);
    }
  }
}

// ---------------------------------------------------------------------------
// Damaged data: ImageFileError naming the file and the reason, bitmap kept,
// no big allocation for sizes the data cannot back.

// A detailed picture, so that its scan is long enough to cut.
Bytes DetailedJpeg(bool progressive) {
  TBitmap32 b(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      b.SetPixel(x, y, Color32((x * 73 + y * 29) & 255, (x * y * 7) & 255, (x ^ y) * 4));
  return EncodeJpeg(b, 90, progressive);
}

Bytes EndedByMarker(Bytes b) {
  b.push_back(0xFF);
  b.push_back(0xD9);
  return b;
}

// The last scan of a progressive file repeated until there are far more
// scans than any real file has.
Bytes ManyScans() {
  const Bytes base = DetailedJpeg(true);
  std::size_t lastScan = 0;
  for (std::size_t i = 2; i + 1 < base.size(); ++i)
    if (base[i] == 0xFF && base[i + 1] == 0xDA) lastScan = i;
  Bytes out(base.begin(), base.end() - 2);
  for (int i = 0; i < 1100; ++i)
    out.insert(out.end(), base.begin() + long(lastScan), base.end() - 2);
  return EndedByMarker(out);
}

// Comment segments after the start marker, so the file carries as many
// bytes as a picture of its claimed size needs to pass the size check.
Bytes PaddedTo(Bytes b, std::size_t size) {
  while (b.size() < size) {
    Bytes comment{0xFF, 0xFE, 0xFF, 0xFF};  // 65535 bytes: the length field and 65533
    comment.resize(comment.size() + 65533, 0x20);
    b.insert(b.begin() + 2, comment.begin(), comment.end());
  }
  return b;
}

struct HostileJpeg {
  const char* name;
  std::function<Bytes()> make;
  const char* reason;  // part of the message
};

void PrintTo(const HostileJpeg& c, std::ostream* os) { *os << c.name; }

const HostileJpeg kHostileJpegs[] = {
    {"NoImageBetweenMarkers",
     [] {
       Bytes b{0xFF, 0xD8};
       for (int i = 0; i < 50; ++i) b.push_back(std::uint8_t(i * 7 + 1));
       return EndedByMarker(b);
     },
     "JPEG"},
    {"HugeSize", [] { return WithJpegSize(DetailedJpeg(false), 60000, 60000); }, "too large"},
    {"SizeBeyondData", [] { return WithJpegSize(DetailedJpeg(false), 12000, 12000); },
     "amount of data"},
    {"ZeroHeight", [] { return WithJpegSize(DetailedJpeg(false), 64, 0); }, "Empty JPEG image"},
    {"EndlessScans", ManyScans, "too many progressive scans"},
    // Its header passes every size check, but a progressive file is decoded
    // from a buffer of all its coefficients (1.2 GB here), at any scale.
    {"ProgressiveBomb",
     [] { return PaddedTo(WithJpegSize(DetailedJpeg(true), 20000, 19999), 225 * 1024); },
     "picture needs too much memory to decode"},
};

class HostileJpegs : public ::testing::TestWithParam<HostileJpeg> {};

TEST_P(HostileJpegs, RaiseErrorNamingFileAndKeepBitmap) {
  ScratchDir dir;
  const auto path = dir / (std::string(GetParam().name) + ".jpg");
  WriteBytes(path, GetParam().make());
  ASSERT_EQ(DetectImageFileType(path), iftJpeg);

  const TBitmap32 original(2, 2, 0x12345678u);
  TBitmap32 bitmap = original;
  TBitmap24 bitmap24(1, 1);
  const TBitmap24 original24 = bitmap24;
  AddressSpaceLimit noHugeAllocations;
  for (int scale : {1, 8}) {
    try {
      LoadImageFile32Scaled(bitmap, path, scale);
      ADD_FAILURE() << "no ImageFileError at scale " << scale;
    } catch (const ImageFileError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(path.string()), std::string::npos) << message;
      EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    }
    EXPECT_EQ(bitmap, original);
  }
  ExpectImageFileError([&] { LoadImageFile24(bitmap24, path); }, path.string());
  EXPECT_EQ(bitmap24, original24);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileJpegs, ::testing::ValuesIn(kHostileJpegs),
                         [](const auto& info) { return std::string(info.param.name); });

// A photo of 108 megapixels (its data enough for its size) decoded whole is
// refused with the limit named; at an eighth of its size it is read.
TEST(JpegCodec, APhotoBeyondTheLimitIsRefusedWithTheLimit) {
  ScratchDir dir;
  const auto path = dir / "108mp.jpg";
  WriteBytes(path, PaddedTo(WithJpegSize(DetailedJpeg(false), 12000, 9000), 40 * 1024));
  TBitmap32 bitmap;
  ExpectImageFileError([&] { LoadImageFile32(bitmap, path); },
                       path.string() + ": cannot decode JPEG (picture too large: 12000 x 9000 pixels, more than "
                                       "the 100 megapixels a photo may have)");
  LoadImageFile32Scaled(bitmap, path, 8);
  EXPECT_EQ(bitmap.Width(), 1500);
}

// A large progressive picture stored sideways is put upright row by row as
// it is decoded: its coefficient buffer (3 bytes a pixel here) and one
// picture (4 bytes a pixel) fit in 8 bytes a pixel; a turned copy of the
// whole picture would need 4 more.
TEST(JpegOrientation, LargeTurnedPictureIsNeverHeldTwice) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks mapped: the limit says nothing";
#endif
  constexpr unsigned kLargeSide = 3072;
  ScratchDir dir;
  const auto path = dir / "turned.jpg";
  WriteBytes(path, WithOrientation(WithJpegSize(DetailedJpeg(true), kLargeSide, kLargeSide), 6));
  TBitmap32 bitmap;
  {
    AddressSpaceLimit eightBytesAPixel(std::size_t(8) * kLargeSide * kLargeSide);
    LoadImageFile32(bitmap, path);
  }
  EXPECT_EQ(bitmap.Width(), int(kLargeSide));
  EXPECT_EQ(bitmap.Height(), int(kLargeSide));
}

// Data that ends early decodes as far as it goes, the rest grey, as image
// viewers show it; the warning is kept for the caller, once.
TEST(JpegDecoding, DataEndingEarlyLeavesTheRestGrey) {
  for (const bool progressive : {false, true}) {
    Bytes cut = DetailedJpeg(progressive);
    cut.resize(cut.size() * 2 / 3);
    for (const Bytes& data : {EndedByMarker(cut), cut}) {
      TBitmap32 whole, part;
      DecodeJpeg(DetailedJpeg(progressive), whole);
      EXPECT_EQ(TakeJpegWarning(), "");
      DecodeJpeg(data, part, 1, "cut.jpg");
      const std::string warning = TakeJpegWarning();
      EXPECT_NE(warning.find("remature end"), std::string::npos) << warning;
      EXPECT_EQ(TakeJpegWarning(), "");
      ASSERT_EQ(part.Width(), 64);
      ASSERT_EQ(part.Height(), 64);
      if (progressive) continue;  // a cut progressive file is coarse, not grey
      EXPECT_EQ(part.Pixel(5, 0), whole.Pixel(5, 0));
      for (int x = 0; x < 64; ++x) EXPECT_EQ(part.Pixel(x, 63), Color32(128, 128, 128)) << x;
    }
  }
}

TEST(JpegDecoding, MemoryDecoderNamesItsSourceAndKeepsBitmap) {
  Bytes damaged{0xFF, 0xD8};
  for (int i = 0; i < 50; ++i) damaged.push_back(std::uint8_t(i * 7 + 1));
  damaged = EndedByMarker(damaged);
  TBitmap32 bitmap(1, 1, 0xFF010203u);
  ExpectImageFileError([&] { DecodeJpeg(damaged, bitmap, 1, "tile 17"); }, "tile 17");
  EXPECT_EQ(bitmap.Pixel(0, 0), 0xFF010203u);
  ExpectImageFileError([&] { DecodeJpeg(Bytes{}, bitmap); }, "JPEG");
}

// ---------------------------------------------------------------------------
// Writer

TEST(JpegWriter, SaveJpegWritesWhatEncodeJpegMakes) {
  ScratchDir dir;
  const TBitmap32 picture = RgbPicture(kRgb);
  SaveJpeg(picture, dir / "a.jpg", 85);
  EXPECT_EQ(ReadBytes(dir / "a.jpg"), EncodeJpeg(picture, 85));
  TBitmap24 picture24;
  AssignTo24(picture, picture24);
  SaveJpeg(picture24, dir / "b.jpg", 85, true);
  EXPECT_EQ(ReadBytes(dir / "b.jpg"), EncodeJpeg(picture24, 85, true));
  // Alpha plays no part.
  TBitmap32 transparent = picture;
  transparent.SetAlpha(0);
  EXPECT_EQ(EncodeJpeg(transparent, 85), EncodeJpeg(picture, 85));
}

TEST(JpegWriter, FailuresNameTheFile) {
  ScratchDir dir;
  const auto unwritable = dir / "no such folder" / "a.jpg";
  ExpectImageFileError([&] { SaveJpeg(TBitmap32(4, 4), unwritable, 85); }, unwritable.string());
  const auto empty = dir / "empty.jpg";
  ExpectImageFileError([&] { SaveJpeg(TBitmap32(), empty, 85); }, empty.string());
  EXPECT_FALSE(std::filesystem::exists(empty));
}

}  // namespace
}  // namespace zb::test
