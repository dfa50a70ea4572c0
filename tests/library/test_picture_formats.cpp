// SPDX-License-Identifier: GPL-3.0-or-later
// Photos and main images in the formats read through libvips (PNG, WebP,
// TIFF, HEIC, AVIF): each made here through libvips, read as a photo of the
// colour index and as a main image, damaged, and too large.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "imaging/image_files.h"
#include "imaging/vips_codec.h"
#include "library/color_index.h"
#include "library/signature.h"
#include "temp_dir.h"

namespace zb {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Lines : TProgress {
  std::vector<std::string> lines;
  void Log(const std::string& line) override { lines.push_back(line); }
};

// Smooth ramps with a few hard blocks, as photos are.
TBitmap32 Scene(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool block = (x / 16 + y / 16) % 3 == 0;
      b.SetPixel(x, y, block ? Color32(200, 60 + y, 40) : Color32(30 + 3 * x, 20 + 4 * y, 150 - x));
    }
  return b;
}

struct VipsUnref {
  void operator()(VipsImage* i) const { g_object_unref(i); }
};
using Image = std::unique_ptr<VipsImage, VipsUnref>;

// The bitmap as a vips image: 8-bit sRGB, or with `alpha` its alpha bytes
// as a fourth band.
Image ToVips(const TBitmap32& b, bool alpha = false) {
  const int bands = alpha ? 4 : 3;
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor32 c = b.Pixel(x, y);
      pixels.insert(pixels.end(), {std::uint8_t(RedOf(c)), std::uint8_t(GreenOf(c)), std::uint8_t(BlueOf(c))});
      if (alpha) pixels.push_back(std::uint8_t(AlphaOf(c)));
    }
  VipsImage* image = vips_image_new_from_memory_copy(pixels.data(), pixels.size(), b.Width(), b.Height(),
                                                     bands, VIPS_FORMAT_UCHAR);
  image->Type = VIPS_INTERPRETATION_sRGB;
  return Image(image);
}

Image Apply(Image in, const std::function<int(VipsImage*, VipsImage**)>& op) {
  VipsImage* out = nullptr;
  EXPECT_EQ(op(in.get(), &out), 0) << vips_error_buffer();
  return Image(out);
}

Bytes Save(VipsImage* image, ImageFileType type) {
  void* buf = nullptr;
  std::size_t len = 0;
  int rc = -1;
  switch (type) {
    case iftPng: rc = vips_pngsave_buffer(image, &buf, &len, nullptr); break;
    case iftWebp: rc = vips_webpsave_buffer(image, &buf, &len, "lossless", TRUE, nullptr); break;
    case iftTiff: rc = vips_tiffsave_buffer(image, &buf, &len, "compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE, nullptr); break;
    case iftHeic:
      rc = vips_heifsave_buffer(image, &buf, &len, "compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, "Q", 100,
                                "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF, nullptr);
      break;
    case iftAvif:
      rc = vips_heifsave_buffer(image, &buf, &len, "compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1, "Q", 100,
                                "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF, nullptr);
      break;
    default: break;
  }
  EXPECT_EQ(rc, 0) << vips_error_buffer();
  Bytes bytes(static_cast<std::uint8_t*>(buf), static_cast<std::uint8_t*>(buf) + len);
  g_free(buf);
  return bytes;
}

void Write(const fs::path& file, const Bytes& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Every entry's channels (the cube index aside) within `levels` of the other's.
int LargestDifference(const ColorSignature& a, const ColorSignature& b) {
  int most = 0;
  for (int i = 1; i < kSignatureSize; ++i)
    for (auto channel : {PackedY, PackedR, PackedG, PackedB})
      most = std::max(most, std::abs(channel(a[i]) - channel(b[i])));
  return most;
}

struct FormatCase {
  ImageFileType type;
  const char* file;
  bool oriented;  // the format carries an orientation tag libvips writes
};

const FormatCase kFormats[] = {
    {iftPng, "photo.png", false},  {iftWebp, "photo.WEBP", true}, {iftTiff, "photo.tif", true},
    {iftHeic, "photo.heic", false}, {iftAvif, "photo.avif", false},
};

class PictureFormats : public ::testing::Test {
 protected:
  void SetUp() override { StartVips(); }
};

TEST_F(PictureFormats, EachFormatIsAPhotoAndAMainImage) {
  TempDir dir;
  const TBitmap32 scene = Scene(64, 48);
  const Image upright = ToVips(scene);
  const fs::path png = dir / "reference.png";
  Write(png, Save(upright.get(), iftPng));
  TBitmap32 reference;
  LoadImageFile32(reference, png);
  ASSERT_EQ(reference.Width(), 64);
  const ColorSignature expected = ComputeSignature(reference);

  std::vector<std::string> photos;
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.file);
    photos.push_back((dir / f.file).string());
    Write(photos.back(), Save(upright.get(), f.type));
    EXPECT_EQ(DetectImageFileType(photos.back()), f.type);
    if (f.oriented) {
      // Stored a quarter turn to the left, tagged to be turned right.
      Image stored = Apply(ToVips(scene), [](VipsImage* in, VipsImage** out) { return vips_rot(in, out, VIPS_ANGLE_D270, nullptr); });
      Image tagged = Apply(std::move(stored), [](VipsImage* in, VipsImage** out) { return vips_copy(in, out, nullptr); });
      vips_image_set_int(tagged.get(), VIPS_META_ORIENTATION, 6);
      photos.push_back((dir / ("turned-" + std::string(f.file))).string());
      Write(photos.back(), Save(tagged.get(), f.type));
    }
  }
  // As photos: signed by the colour index with the small pictures the
  // drawing needs, then both taken from the cache: the second mosaic decodes
  // none of them.
  TIndexOptions options;
  options.Threads = 2;
  options.CacheFile = dir / "cache.sqlite";
  std::vector<TSmallPicture> first;
  for (bool second : {false, true}) {
    TLibInfo info;
    Lines log;
    TKeptPictures kept;
    kept.Side = 24;
    kept.BudgetBytes = std::size_t(1) << 26;
    options.Keep = &kept;
    options.CachePictureSide = kept.Side;
    BuildIndex(info, photos, log, options);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Initalize image lib.............Start",
                                                   "Initalize image lib.............Done"}));
    EXPECT_EQ(info.SkippedCount(), 0);
    EXPECT_EQ(info.CachedSignatures, second ? int(photos.size()) : 0);
    EXPECT_EQ(info.CachedPictures, second ? int(photos.size()) : 0);
    for (std::size_t i = 0; i < photos.size(); ++i) {
      SCOPED_TRACE(photos[i]);
      EXPECT_LE(LargestDifference(info.Signature(int(i)), expected), 1);
      // The first build keeps them in memory, the second reads them from
      // the cache.
      ASSERT_EQ(kept.Find(int(i)) != nullptr, !second);
      const TSmallPicture small = second ? kept.FromCache(int(i)) : kept.Find(int(i))->Small();
      EXPECT_EQ(small.FullWidth, 64);  // upright, as the header's size turned
      EXPECT_EQ(small.FullHeight, 48);
      EXPECT_EQ(small.Picture.Height(), 24);
      if (!second) {
        first.push_back(small);
      } else {
        const TBitmap32& p = first[i].Picture;
        EXPECT_TRUE(std::equal(p.Bits(), p.Bits() + p.Width() * p.Height(), small.Picture.Bits()));
      }
    }
  }
  // As main images: upright, at full size.
  for (const std::string& file : photos) {
    TBitmap32 main;
    LoadImageFile32(main, file);
    ASSERT_EQ(main.Width(), 64) << file;
    ASSERT_EQ(main.Height(), 48) << file;
    EXPECT_LE(LargestDifference(ComputeSignature(main), expected), 1) << file;
    TBitmap24 tool;  // the batch tools' loader
    LoadImageFile24(tool, file);
    EXPECT_EQ(tool.Width(), 64) << file;
  }
}

TEST_F(PictureFormats, DamagedPhotosAreSkippedAndLeaveTheBitmap) {
  TempDir dir;
  const Image scene = ToVips(Scene(64, 48));
  std::vector<std::string> photos;
  for (const FormatCase& f : kFormats) {
    Bytes bytes = Save(scene.get(), f.type);
    bytes.resize(bytes.size() * 2 / 3);  // cut off in its pixel data
    photos.push_back((dir / f.file).string());
    Write(photos.back(), bytes);
  }
  TLibInfo info;
  Lines log;
  TIndexOptions options;
  options.UseCache = false;
  BuildIndex(info, photos, log, options);
  ASSERT_EQ(log.lines.size(), photos.size() + 2);
  for (std::size_t i = 0; i < photos.size(); ++i) {
    SCOPED_TRACE(photos[i]);
    const std::string skipped = "Skipped photo: " + photos[i] + ": cannot decode " +
                                ImageFileTypeName(kFormats[i].type) + " (";
    EXPECT_EQ(log.lines[i + 1].rfind(skipped, 0), 0u) << log.lines[i + 1];
    EXPECT_FALSE(info.SkipReasons[i].empty());
    TBitmap32 kept(2, 2, Color32(1, 2, 3));
    EXPECT_THROW(LoadImageFile32(kept, photos[i]), ImageFileError);
    EXPECT_EQ(kept.Width(), 2);
    EXPECT_EQ(kept.Pixel(1, 1), Color32(1, 2, 3));
  }
}

// A HEIC whose header claims 30 000 x 30 000 pixels (3.6 GB decoded) is
// refused from its header, before libheif is asked for a pixel.
TEST_F(PictureFormats, AHugeHeaderIsRefusedBeforeDecoding) {
  TempDir dir;
  Bytes bytes = Save(ToVips(Scene(64, 48)).get(), iftHeic);
  // Every image size property (the coded picture's and the shown one's).
  int patched = 0;
  for (auto ispe = bytes.begin();
       (ispe = std::search(ispe, bytes.end(), std::begin("ispe"), std::end("ispe") - 1)) != bytes.end();
       ++ispe, ++patched) {
    const std::size_t at = std::size_t(ispe - bytes.begin()) + 4 + 4;  // after the version and flags
    ASSERT_LE(at + 8, bytes.size());
    for (std::size_t side : {at, at + 4})
      for (int k = 0; k < 4; ++k) bytes[side + std::size_t(k)] = std::uint8_t(30000u >> (24 - 8 * k));
  }
  ASSERT_GT(patched, 0);
  const fs::path file = dir / "huge.heic";
  Write(file, bytes);
  EXPECT_EQ(VipsPictureSize(bytes), (std::pair<std::int32_t, std::int32_t>{30000, 30000}));
  TBitmap32 bitmap;
  try {
    LoadImageFile32(bitmap, file);
    ADD_FAILURE() << "loaded";
  } catch (const ImageFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              file.string() + ": cannot decode HEIC (picture too large: 30000 x 30000 pixels)");
  }
  EXPECT_TRUE(bitmap.Empty());
  TLibInfo info;
  Lines log;
  TIndexOptions options;
  options.UseCache = false;
  BuildIndex(info, {file.string()}, log, options);
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[1], "Skipped photo: " + file.string() + ": cannot decode HEIC (picture too large: 30000 x 30000 pixels)");
}

// A TIFF whose directory puts 10 000 x 9 000 RGB pixels into one strip
// would have libtiff decode 270 MB at once: refused from the directory; in
// strips of 64 rows it passes that check (and then fails on its missing
// data).
TEST_F(PictureFormats, ATiffStripTooLargeToDecodeIsRefused) {
  const auto tiff = [](std::uint32_t rowsPerStrip) {
    Bytes b{'I', 'I', '*', 0, 8, 0, 0, 0};
    const auto put = [&](std::uint64_t v, int size) {
      for (int k = 0; k < size; ++k) b.push_back(std::uint8_t(v >> (8 * k)));
    };
    const std::uint32_t w = 10000, h = 9000, entries = 9;
    const std::uint32_t bitsAt = 8 + 2 + entries * 12 + 4, dataAt = bitsAt + 6;
    put(entries, 2);
    for (const auto& [tag, type, value] : std::initializer_list<std::array<std::uint32_t, 3>>{
             {256, 4, w}, {257, 4, h}, {258, 3, bitsAt}, {259, 3, 1}, {262, 3, 2},
             {273, 4, dataAt}, {277, 3, 3}, {278, 4, rowsPerStrip}, {279, 4, w * rowsPerStrip * 3}}) {
      put(tag, 2);
      put(type, 2);
      put(tag == 258 ? 3 : 1, 4);
      put(value, type == 3 && tag != 258 ? 2 : 4);
      if (type == 3 && tag != 258) put(0, 2);
    }
    put(0, 4);
    put(8, 2), put(8, 2), put(8, 2);
    b.resize(b.size() + 30000);  // a byte per 4096 pixels
    return b;
  };
  for (const auto& [rows, reason] : {std::pair<std::uint32_t, const char*>{9000, "picture needs too much memory to decode"},
                                     {64, "damaged picture"}}) {
    SCOPED_TRACE(rows);
    TBitmap32 bitmap;
    try {
      DecodeVips(tiff(rows), bitmap, "strips");
      ADD_FAILURE() << "decoded";
    } catch (const ImageFileError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("strips: cannot decode TIFF (") + reason + ")");
    }
  }
}

// 16-bit, grey, transparent and profiled pictures all come out as the 8-bit
// sRGB picture they show.
TEST_F(PictureFormats, ColoursComeOutAsEightBitSrgb) {
  const TBitmap32 scene = Scene(40, 30);
  struct Case {
    const char* name;
    TBitmap32 shows;  // what the picture looks like, as 8-bit sRGB
    std::function<Image()> make;
    ImageFileType type;
    int levels;  // largest difference of a pixel channel
  };
  TBitmap32 grey(40, 30), halfBlack(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const int v = 5 * x + y;
      grey.SetPixel(x, y, Color32(v, v, v));
      const TColor32 c = scene.Pixel(x, y);
      halfBlack.SetPixel(x, y, Color32(RedOf(c) / 2, GreenOf(c) / 2, BlueOf(c) / 2));
    }
  const std::vector<Case> cases = {
      {"Rgb16Png", scene,
       [&] {
         Image wide = Apply(ToVips(scene), [](VipsImage* in, VipsImage** out) { return vips_cast(in, out, VIPS_FORMAT_USHORT, nullptr); });
         wide = Apply(std::move(wide), [](VipsImage* in, VipsImage** out) { return vips_linear1(in, out, 257.0, 0.0, "uchar", FALSE, nullptr); });
         wide = Apply(std::move(wide), [](VipsImage* in, VipsImage** out) { return vips_cast(in, out, VIPS_FORMAT_USHORT, nullptr); });
         wide->Type = VIPS_INTERPRETATION_RGB16;
         return wide;
       },
       iftPng, 0},
      {"GreyTiff", grey,
       [&] {
         return Apply(ToVips(grey), [](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, nullptr); });
       },
       iftTiff, 0},
      {"HalfTransparentWebp", halfBlack,
       [&] {
         TBitmap32 half = scene;
         half.SetAlpha(128);
         return ToVips(half, true);
       },
       iftWebp, 1},
      {"DisplayP3Png", scene,
       [&] {
         return Apply(ToVips(scene), [](VipsImage* in, VipsImage** out) {
           return vips_icc_transform(in, out, "p3", "input_profile", "srgb", "embedded", FALSE, nullptr);
         });
       },
       iftPng, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image image = c.make();
    if (c.type == iftTiff) {
      ASSERT_EQ(image->Bands, 1);
    }
    const Bytes bytes = Save(image.get(), c.type);
    TBitmap32 got;
    DecodeVips(bytes, got, c.name);
    ASSERT_EQ(got.Width(), 40);
    ASSERT_EQ(got.Height(), 30);
    int most = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const TColor32 a = got.Pixel(x, y), b = c.shows.Pixel(x, y);
        EXPECT_EQ(AlphaOf(a), 255);
        most = std::max({most, std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                         std::abs(BlueOf(a) - BlueOf(b))});
      }
    EXPECT_LE(most, c.levels);
  }
}

// The reduced decodes: a WebP through libwebp's scaling, a pyramidal TIFF
// from its reduced page; the scale they report is the one the colour index
// and the cell drawing expect.
TEST_F(PictureFormats, WebpAndPyramidalTiffDecodeReduced) {
  const Image scene = ToVips(Scene(640, 480));
  const Bytes webp = Save(scene.get(), iftWebp);
  void* buf = nullptr;
  std::size_t len = 0;
  ASSERT_EQ(vips_tiffsave_buffer(scene.get(), &buf, &len, "pyramid", TRUE, "tile", TRUE, nullptr), 0);
  const Bytes pyramid(static_cast<std::uint8_t*>(buf), static_cast<std::uint8_t*>(buf) + len);
  g_free(buf);
  const Bytes flat = Save(scene.get(), iftTiff);
  struct Case {
    const char* name;
    const Bytes& bytes;
    int minSide, scale;
  };
  for (const Case& c : {Case{"webp", webp, 100, 4}, Case{"webp", webp, 240, 2}, Case{"webp", webp, 500, 1},
                        Case{"pyramid", pyramid, 100, 4}, Case{"pyramid", pyramid, 200, 2},
                        Case{"flat", flat, 100, 1}}) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.minSide));
    TBitmap32 got;
    EXPECT_EQ(DecodeVips(c.bytes, got, c.name, 1, c.minSide), c.scale);
    EXPECT_EQ(got.Width(), 640 / c.scale);
    EXPECT_EQ(got.Height(), 480 / c.scale);
    EXPECT_EQ(PictureScaleAtLeast(c.bytes, 640, 480, c.minSide), c.scale);
  }
}

}  // namespace
}  // namespace zb
