// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "library/color_index.h"
#include "imaging/resample.h"
#include "library/photo_info.h"
#include "library/signature.h"
#include "temp_dir.h"
#include "../imaging/image_fixtures.h"

namespace zb {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Exercises the colour index over photos written into a fresh temporary folder for each test:
// building it, saving and loading it, and keeping small pictures for later drawing. BuildIndex
// takes a list of paths and fills a TLibInfo whose records follow that list, while Recorder
// gathers the log lines, label texts and percentages it reports, so that runs with different
// worker counts can be held to the same output. Other tests compare signatures from full and
// reduced JPEG decodes of a generated picture, and check the texts and charts that ShowPhotoInfo
// returns. Paths must stay in the order given, since the expectations address photos by position.
struct Recorder : TProgress {
  std::vector<std::string> lines;  // log lines and label texts in order
  std::vector<int> percents;
  bool label = false;
  void Progress(int p) override { percents.push_back(p); }
  // The prefix keeps log lines and label texts apart within one vector, so a test can check how
  // the two kinds interleave.
  void Log(const std::string& line) override { lines.push_back("log:" + line); }
  void ShowJobLabel(bool v) override { label = v; }
  bool JobLabelVisible() const override { return label; }
  void SetJobLabel(const std::string& t) override { lines.push_back("label:" + t); }
};

// The options with `threads` workers, the signature cache used or not.
TIndexOptions IndexOptions(int threads, bool useCache = true) {
  TIndexOptions options;
  options.Threads = threads;
  options.UseCache = useCache;
  return options;
}

// Writes an 8 by 6 picture of a single colour and returns its path as the string form that
// BuildIndex takes.
std::string Bmp(const TempDir& dir, const std::string& name, TColor32 color) {
  const fs::path file = dir / name;
  SaveBitmap32(TBitmap32(8, 6, color), file);
  return file.string();
}

TEST(ColorIndex, BuildFollowsTheListAndMarksUnreadablePhotos) {
  TempDir dir;
  const std::string red = Bmp(dir, "red.bmp", Color32(255, 0, 0));
  const std::string blue = Bmp(dir, "blue.bmp", Color32(0, 0, 255));
  const std::string text = dir.Write("note.bmp.txt", "not a picture").string();
  const std::string gone = (dir / "gone.bmp").string();
  // Unreadable entries stand at 0 and 2 with readable ones after them, so a result written to the
  // wrong slot shows up. Red appears twice because a repeated path must get its own record.
  const std::vector<std::string> photos{gone, red, text, blue, red};

  // The expectations below hold for each worker count, so results and messages must come out in
  // list order however the work is divided.
  for (int threads : {1, 2, 3}) {
    TLibInfo info;
    // More records than photos, one with an old count: the build must set PhotoCount from the list
    // and clear what was there.
    info.Records.resize(9);
    info.Records[0].UseCount = 5;  // a count from an earlier project
    Recorder progress;
    BuildIndex(info, photos, progress, IndexOptions(threads));
    EXPECT_EQ(info.PhotoCount, 5);
    // The signature of an empty bitmap is what an unreadable photo is expected to carry.
    const ColorSignature black = ComputeSignature(TBitmap32());
    // One pixel is enough for comparison, because the averages of a single-colour picture do not
    // depend on its size.
    const ColorSignature r = ComputeSignature(TBitmap32(1, 1, Color32(255, 0, 0)));
    const ColorSignature b = ComputeSignature(TBitmap32(1, 1, Color32(0, 0, 255)));
    EXPECT_EQ(info.Signature(0), black);
    EXPECT_EQ(info.Signature(1), r);
    EXPECT_EQ(info.Signature(2), black);  // never the neighbour's
    EXPECT_EQ(info.Signature(3), b);
    EXPECT_EQ(info.Signature(4), r);
    EXPECT_EQ(info.UseCount(0), 0);
    // A usable photo has an empty reason. The missing file and the text file get different ones,
    // since only the second could be opened.
    EXPECT_EQ(info.SkipReasons, (std::vector<std::string>{"file not found", "",
                                                          "not a picture of a type this program reads", "", ""}));
    EXPECT_FALSE(info.Usable(0));
    EXPECT_TRUE(info.Usable(1));
    EXPECT_EQ(info.SkippedCount(), 2);
    // The label counts from 0, so five photos end at 4/5, and a skip message comes before the
    // label of its own photo.
    EXPECT_EQ(progress.lines,
              (std::vector<std::string>{"log:Initalize image lib.............Start",
                                        "log:Skipped photo: " + gone + ": file not found",
                                        "label: Done Images:0/5", "label: Done Images:1/5",
                                        "log:Skipped photo: " + text + ": not a picture of a type this program reads",
                                        "label: Done Images:2/5", "label: Done Images:3/5",
                                        "label: Done Images:4/5",
                                        "log:Initalize image lib.............Done"}));
    // Percentages run over the gaps between photos: with five, the third gives 2 / 4 = 50. The
    // last 0 sets the bar back after the work.
    EXPECT_EQ(progress.percents, (std::vector<int>{0, 25, 50, 75, 100, 0}));
    EXPECT_FALSE(progress.label);
  }
}

TEST(ColorIndex, OnePhotoAndEmptyList) {
  TempDir dir;
  TLibInfo info;
  Recorder progress;
  BuildIndex(info, {Bmp(dir, "one.bmp", Color32(200, 100, 50))}, progress);
  EXPECT_EQ(info.PhotoCount, 1);
  // The first value is the brightness: 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2, held as
  // 124.
  EXPECT_EQ(info.Signature(0)[1], PackColor(124, 200, 100, 50));

  BuildIndex(info, {}, progress);
  EXPECT_EQ(info.PhotoCount, 1);  // an empty list changes nothing
  EXPECT_EQ(progress.lines.back(), "log:Initalize image lib.............Done");
}

// A JPEG damaged inside is skipped with the decoder's reason; one whose data
// ends early is used, its missing rows grey, and its warning logged.
TEST(ColorIndex, DamagedAndCutJpegs) {
  TempDir dir;
  const std::string good = Bmp(dir, "good.bmp", Color32(1, 2, 3));
  // FF D8 and FF D9 are the JPEG start and end markers. With filler between them the file is taken
  // for a JPEG and fails only in the decoder, which gives another reason than a text file does.
  std::vector<std::uint8_t> damaged{0xFF, 0xD8};
  for (int i = 0; i < 50; ++i) damaged.push_back(std::uint8_t(i * 7 + 1));
  damaged.insert(damaged.end(), {0xFF, 0xD9});
  TBitmap32 detailed(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) detailed.SetPixel(x, y, Color32(x * 4, y * 4, (x * y) & 255));
  std::vector<std::uint8_t> cut = EncodeJpeg(detailed, 90);
  // Removes the last third except its final two bytes: of 900 bytes, 600 to 897 go and 898 and 899
  // stay.
  cut.erase(cut.end() - std::ptrdiff_t(cut.size() / 3), cut.end() - 2);  // cut the scan, keep FF D9
  const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed on.
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return (dir / name).string();
  };
  const std::string bad = write("bad.jpg", damaged), part = write("part.jpg", cut);
  for (int threads : {1, 2}) {
    TLibInfo info;
    Recorder progress;
    BuildIndex(info, {good, bad, part}, progress, IndexOptions(threads));
    EXPECT_TRUE(info.Usable(0));
    EXPECT_FALSE(info.Usable(1));
    EXPECT_TRUE(info.Usable(2));
    // rfind with position 0 tests for a prefix. The text after the bracket comes from the decoder,
    // so it is not fixed here.
    EXPECT_EQ(info.SkipReasons[1].rfind("cannot decode JPEG (", 0), 0u) << info.SkipReasons[1];
    std::vector<std::string> logged;
    for (const std::string& l : progress.lines)
      if (l.rfind("log:Skipped", 0) == 0 || l.rfind("log:Warning", 0) == 0) logged.push_back(l);
    // One line each for the damaged and the cut photo, in list order; the good one adds none.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "log:Skipped photo: " + bad + ": " + info.SkipReasons[1]);
    EXPECT_EQ(logged[1].rfind("log:Warning: " + part + ": ", 0), 0u) << logged[1];
    EXPECT_NE(info.Signature(2), ComputeSignature(TBitmap32()));
  }
}

TEST(ColorIndex, SaveAndLoadRoundTrip) {
  TempDir dir;
  TLibInfo info;
  info.PhotoCount = 3;
  // One record more than PhotoCount, to show that only the first three are written.
  info.Records.resize(4);
  for (int i = 0; i < 4; ++i) {
    info.Records[std::size_t(i)].UseCount = 10 * i + 1;
    info.Records[std::size_t(i)].Signature[85] = -i;
  }
  SaveIndex(info, dir.path());
  // A four-byte count, then 356 bytes a record: 12 before the signature and 86 entries of 4 bytes.
  // Three records make 1072 bytes.
  EXPECT_EQ(fs::file_size(dir / "LibInfo.cls"), 4u + 3u * 356u);
  EXPECT_EQ(fs::file_size(dir / "LibInfo_R.cls"), 4u);

  TLibInfo back;
  LoadIndex(back, dir.path());
  EXPECT_EQ(back.PhotoCount, 3);
  ASSERT_EQ(back.Records.size(), 3u);
  EXPECT_EQ(back.UseCount(2), 21);
  EXPECT_EQ(back.Signature(2)[85], -2);
  // Offsets of a record in the file: use count at 8, signature at 12.
  std::ifstream in(dir / "LibInfo.cls", std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::int32_t use = 0;
  // Skips the count and record 0, then goes 8 bytes into record 1, to offset 368. Its use count
  // was set to 10 * 1 + 1 = 11.
  std::memcpy(&use, bytes.data() + 4 + 356 + 8, 4);
  EXPECT_EQ(use, 11);
}

TEST(ColorIndex, LoadRefusesDamagedFiles) {
  TempDir dir;
  TLibInfo info;
  info.PhotoCount = 2;
  info.Records.resize(2);
  SaveIndex(info, dir.path());
  const std::string good = [&] {
    std::ifstream in(dir / "LibInfo.cls", std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }();
  // Gives the four bytes of n as they lie in memory, the form in which a file begins.
  const auto count = [](std::int32_t n) { return std::string(reinterpret_cast<char*>(&n), 4); };
  // Among these are a count of 3 with the bytes of only two records, a cut inside the first
  // record, a negative count, and one byte too many after the last record.
  const std::string cases[] = {"", "\x01\x00", count(3) + good.substr(4), good.substr(0, 100),
                               count(-1), good + "x"};
  for (const std::string& bytes : cases) {
    dir.Write("LibInfo.cls", bytes);
    TLibInfo target;
    target.PhotoCount = 7;
    EXPECT_THROW(LoadIndex(target, dir.path()), std::runtime_error);
    // A refused load must leave the caller's count as it was.
    EXPECT_EQ(target.PhotoCount, 7);
  }
  // With the main file whole again, the next two refusals can come only from LibInfo_R.cls, first
  // for its contents and then for its absence.
  dir.Write("LibInfo.cls", good);
  dir.Write("LibInfo_R.cls", count(kRotatedRoom + 1));
  EXPECT_THROW(LoadIndex(info, dir.path()), std::runtime_error);
  fs::remove(dir / "LibInfo_R.cls");
  EXPECT_THROW(LoadIndex(info, dir.path()), std::runtime_error);
}

// A photograph-like test picture: smooth gradients, texture, and hard edges
// at positions that fall inside decoded blocks.
TBitmap32 PhotoLike(int w, int h, unsigned seed) {
  TBitmap32 p(w, h);
  unsigned s = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps by definition, so a seed gives the same picture on each run.
      s = s * 1103515245u + 12345u;
      // The upper bits modulo 17 give 0 to 16, shifted to -8 to 8.
      const int noise = int((s >> 16) % 17) - 8;
      int r = 40 + 170 * x / w + noise, g = 200 - 150 * y / h + noise,
          b = 128 + int(60 * std::sin((x + y) / 37.0)) + noise;
      if (x % 173 > 101) r = 255 - r;                     // vertical bands
      // In C++ the remainder of a negative number is negative, so rows 0 to 36 count as a band
      // too: (0 - 37) % 211 = -37. Further bands start at rows 37 and 248, each 58 high.
      if ((y - 37) % 211 < 58) g = 30, b = 230 - b / 2;  // horizontal bands
      // Centred at (w / 3, h / 2) with radius h / 5, and drawn after the bands so that it covers
      // them. At 1600 by 1200 that is (533, 600) and 240.
      if ((x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < (h / 5) * (h / 5))
        r = 250, g = 240, b = 20;  // a disc
      p.SetPixel(x, y, Color32(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)));
    }
  return p;
}

TEST(ColorIndex, ReducedDecodingStaysWithinTwoLevelsOfFullDecoding) {
  TempDir dir;
  const struct {
    int w, h;
  } sizes[] = {{1600, 1200}, {1203, 907}, {4000, 3000}, {517, 389}};
  unsigned seed = 1;
  for (const auto& size : sizes) {
    const fs::path file = dir / ("photo" + std::to_string(size.w) + ".jpg");
    SaveJpeg(PhotoLike(size.w, size.h, seed++), file, 90);
    TBitmap32 full, reduced;
    LoadPhotoForSignature(full, file, false);
    LoadPhotoForSignature(reduced, file, true);
    EXPECT_EQ(full.Width(), size.w);
    // The reduced decode may shrink the photo only while its short side keeps at least this many
    // pixels.
    EXPECT_GE(std::min(reduced.Width(), reduced.Height()), kSignatureDecodeSide);
    const ColorSignature a = ComputeSignature(full), b = ComputeSignature(reduced);
    for (int i = 1; i < kSignatureSize; ++i) {
      EXPECT_NEAR(PackedR(a[i]), PackedR(b[i]), 2) << size.w << " entry " << i;
      EXPECT_NEAR(PackedG(a[i]), PackedG(b[i]), 2) << size.w << " entry " << i;
      EXPECT_NEAR(PackedB(a[i]), PackedB(b[i]), 2) << size.w << " entry " << i;
      EXPECT_NEAR(PackedY(a[i]), PackedY(b[i]), 2) << size.w << " entry " << i;
    }
  }
}

bool SamePixels(const TBitmap32& a, const TBitmap32& b) {
  // Sizes are compared first, so memcmp runs only when both buffers have the same length, at 4
  // bytes a pixel.
  return a.Width() == b.Width() && a.Height() == b.Height() &&
         std::memcmp(a.Bits(), b.Bits(), std::size_t(a.Width()) * std::size_t(a.Height()) * 4) == 0;
}

// The small pictures an index pass keeps for the drawing are exactly what the
// drawing would make from the file, whether the signature's own decode
// serves (same scale) or a second one is made; the signatures do not change.
TEST(ColorIndex, KeptPicturesAreThePicturesDecodedAgain) {
  TempDir dir;
  std::vector<std::string> photos;
  const auto jpeg = [&](int w, int h, unsigned seed) {
    // The seed also names the file, so each call needs its own or it would overwrite an earlier
    // photo.
    photos.push_back((dir / ("p" + std::to_string(seed) + ".jpg")).string());
    SaveJpeg(PhotoLike(w, h, seed), photos.back(), 90);
  };
  jpeg(1600, 1200, 1);
  jpeg(517, 389, 2);
  jpeg(300, 1100, 3);
  photos.push_back(Bmp(dir, "small.bmp", Color32(9, 80, 200)));
  photos.push_back((dir / "gone.jpg").string());
  std::vector<std::uint8_t> cut = EncodeJpeg(PhotoLike(640, 480, 4), 90);
  cut.erase(cut.end() - std::ptrdiff_t(cut.size() / 3), cut.end() - 2);
  photos.push_back((dir / "cut.jpg").string());
  std::ofstream(photos.back(), std::ios::binary)
      .write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size()));
  // Stored sideways (1600 x 300) with a tag that turns it upright.
  photos.push_back((dir / "sideways.jpg").string());
  test::WriteBytes(photos.back(), test::WithOrientation(EncodeJpeg(PhotoLike(1600, 300, 5), 90), 6));

  TLibInfo plain;
  // The baseline signatures, made without keeping pictures. The cache is off here and in the runs
  // below, so none of them can borrow signatures from another.
  BuildIndex(plain, photos, NoProgress(), IndexOptions(1, false));
  // Sides below, at and above the one the signature decode aims for, so both shared and separate
  // decodes occur.
  for (const int side : {24, 48, kSignatureDecodeSide, 600})
    for (const int threads : {1, 2})
      for (const bool again : {false, true}) {
        SCOPED_TRACE("side " + std::to_string(side) + ", threads " + std::to_string(threads) +
                     (again ? ", decoding again" : ""));
        TKeptPictures kept;
        kept.Side = side;
        // One gibibyte, far more than these pictures need, so the budget never decides what is
        // kept here.
        kept.BudgetBytes = std::size_t(1) << 30;
        kept.DecodeAgain = again;
        TLibInfo info;
        TIndexOptions options = IndexOptions(threads, false);
        // The options hold only a pointer, so kept must outlive the BuildIndex call.
        options.Keep = &kept;
        BuildIndex(info, photos, NoProgress(), options);
        for (int i = 0; i < info.PhotoCount; ++i) EXPECT_EQ(info.Signature(i), plain.Signature(i)) << i;
        std::size_t bytes = 0;
        int count = 0;
        for (int i = 0; i < int(photos.size()); ++i) {
          const TKeptPictures::TKept* k = kept.Find(i);
          if (i == 4) {  // the missing photo
            EXPECT_EQ(k, nullptr);
            continue;
          }
          std::vector<std::uint8_t> bytesOfFile;
          ASSERT_TRUE(ReadPictureFile(photos[std::size_t(i)], bytesOfFile));
          const TSmallPicture small = DecodeSmallPicture(bytesOfFile, photos[std::size_t(i)], side);
          TBitmap32 decoded, forSignature;
          const int scale = LoadImageFile32AtLeast(decoded, photos[std::size_t(i)],
                                                   SmallPictureDecodeSide(side));
          // Without a second decode only the signature's own picture serves.
          if (!again && scale != LoadImageFile32AtLeast(forSignature, photos[std::size_t(i)],
                                                         kSignatureDecodeSide)) {
            EXPECT_EQ(k, nullptr) << i;
            continue;
          }
          ASSERT_NE(k, nullptr) << i;
          // The short side is the side asked for, or the whole decode when
          // that is smaller; the long side keeps the aspect.
          const TBitmap32& p = small.Picture;
          // A 1600 by 1200 photo at side 48 gives 64 by 48, while the 8 by 6 bitmap is never
          // enlarged and stays at 6.
          EXPECT_EQ(std::min(p.Width(), p.Height()),
                    std::min({side, decoded.Width(), decoded.Height()})) << i;
          // Rounding the long side to whole pixels moves the ratio by at most one part in the
          // short side, about 0.042 at 24.
          EXPECT_NEAR(double(p.Width()) / p.Height(), double(decoded.Width()) / decoded.Height(),
                      1.0 / std::min(p.Width(), p.Height()))
              << i;
          EXPECT_TRUE(SamePixels(k->Small().Picture, p)) << i;
          EXPECT_EQ(k->FullWidth, small.FullWidth) << i;
          EXPECT_EQ(k->FullHeight, small.FullHeight) << i;
          bytes += std::size_t(p.Width()) * std::size_t(p.Height()) * 4;
          ++count;
        }
        // The full size as the owner sees the photo: the sideways one upright.
        if (const TKeptPictures::TKept* k = kept.Find(6)) {
          EXPECT_EQ(k->FullWidth, 300);
          EXPECT_EQ(k->FullHeight, 1600);
        }
        EXPECT_EQ(kept.Count, count);
        EXPECT_EQ(kept.Bytes, bytes);
        if (again || side <= kSignatureDecodeSide) {
          // Seven paths less the missing one.
          EXPECT_EQ(count, 6);
        }
      }

  // A budget keeps what fits and never more.
  for (const std::size_t budget : {std::size_t(0), std::size_t(128 * 96 * 4), std::size_t(100000)}) {
    TKeptPictures kept;
    kept.Side = 96;
    kept.BudgetBytes = budget;
    // Second decodes are allowed so that a difference of scale leaves nothing out and the budget
    // alone sets the limit.
    kept.DecodeAgain = true;
    TLibInfo info;
    TIndexOptions options = IndexOptions(2, false);
    options.Keep = &kept;
    BuildIndex(info, photos, NoProgress(), options);
    EXPECT_LE(kept.Bytes, budget);
    EXPECT_EQ(kept.Count > 0, budget > 0) << budget;
    EXPECT_LT(kept.Count, 6) << budget;
  }
}

}  // namespace
}  // namespace zb

namespace zb {
namespace {

TEST(PhotoInfo, WhatTheWindowShows) {
  testing::TempDir dir;
  TBitmap32 photo(640, 480, Color32(200, 100, 50));
  // Blackens the left half, so the right half alone keeps the colour that the block check below
  // looks for.
  photo.FillRect(TRect{0, 0, 320, 480}, Color32(0, 0, 0));
  SaveBitmap32(photo, dir / "p.bmp");

  const TPhotoInfo info = ShowPhotoInfo(dir / "p.bmp", false, true, 201, 201);
  EXPECT_EQ(info.SizeText, "640x480 pixels");
  EXPECT_EQ(info.AspectText, "1.3333");
  ASSERT_TRUE(info.Preview.has_value());
  const TSize fit = FitSize(640, 480, TRect{0, 0, 201, 201});
  EXPECT_EQ(info.Preview->Width(), fit.Width);
  EXPECT_EQ(info.Preview->Height(), fit.Height);
  EXPECT_TRUE(info.MoreVisible);
  EXPECT_EQ(info.LevelChart.Width(), 128);
  EXPECT_EQ(info.LevelChart.Height(), 48);
  EXPECT_EQ(info.Blocks[1].Pixel(40, 10), Color32(200, 100, 50));  // 2 x 2 level, top right
  EXPECT_EQ(info.Blocks[3].Width(), 64);

  const TPhotoInfo grey = ShowPhotoInfo(dir / "p.bmp", true, false, 201, 201);
  // The photo's red and blue are 200 and 50, so equal values show that the signature was made from
  // the grey picture.
  EXPECT_EQ(PackedR(grey.Signature[3]), PackedB(grey.Signature[3]));
  EXPECT_FALSE(grey.MoreVisible);

  // A photo that cannot be loaded is an empty picture.
  dir.Write("bad.jpg", "not a picture");
  const TPhotoInfo none = ShowPhotoInfo(dir / "bad.jpg", false, false, 201, 201);
  EXPECT_EQ(none.SizeText, "0x0 pixels");
  // A picture of zero height has no aspect ratio, so the text is absent instead of holding a
  // made-up number.
  EXPECT_FALSE(none.AspectText.has_value());
  EXPECT_FALSE(none.Preview.has_value());
}

}  // namespace
}  // namespace zb
