// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "library/color_index.h"
#include "library/signature.h"
#include "render/compositing.h"
#include "temp_dir.h"
#include "../imaging/random_bitmap.h"

// GCC 12 warns, falsely, of overlapping copies inside std::string's
// operators where it inlines them into this file (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace zb {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

struct Quiet : TProgress {};

// One layer with one cell of 100 x 100 at (0, 0) on a 100 x 100 canvas,
// showing photo 0.
struct Scene {
  TempDir dir;
  TzbProject07 project;
  TBitmap32 main{100, 100, Color32(0, 0, 255)};
  std::vector<std::string> photos;
  Scene(const TBitmap32& photo) {
    photos.push_back((dir / "photo.bmp").string());
    SaveBitmap32(photo, photos[0]);
    project.Projectpath = dir.path().string();
    project.MosaicWidth = project.MosaicHeight = 100;
    project.CellWidth = project.CellHeight = 100;
    project.BuildCurves();
    TZBLayer& l = project.Layer(1);
    l.Enabled = 1;
    l.CellCount = 1;
    l.Cells.resize(1);
    TLayerCell& c = l.Cells[0];
    c.Rect = TRect{0, 0, 100, 100};
    c.PhotoIndex = 0;
    c.Placed = 1;
    c.Signature = ComputeSignature(photo);
  }
  TLayerCell& cell() { return project.Layer(1).Cells[0]; }
};

TEST(Compositing, CellMeetsRect) {
  const struct {
    TRect a, r;
    bool meets;
  } cases[] = {{{0, 0, 10, 10}, {9, 9, 20, 20}, true},
               {{0, 0, 10, 10}, {10, 0, 20, 10}, false},
               {{0, 0, 10, 10}, {0, 10, 10, 20}, false},
               {{-5, -5, 1, 1}, {0, 0, 4, 4}, true},
               {{0, 0, 10, 10}, {3, 3, 3, 9}, false}};
  for (const auto& c : cases) EXPECT_EQ(CellMeetsRect(c.a, c.r), c.meets);
}

TEST(Compositing, MatchingPhotoShowsUnchangedWithoutMask) {
  Scene s(TBitmap32(100, 100, Color32(200, 100, 50)));
  s.project.BorderSize = 8;  // no effect without a mask
  TCompositor comp(s.project, s.main, s.photos);
  TBitmap32 canvas(100, 100, Color32(255, 255, 255));
  comp.DrawCell(1, 0, canvas, 0, 0);
  EXPECT_EQ(s.cell().AvgColorError, 0);
  EXPECT_EQ(s.cell().MainAlpha, 0);  // the main image does not show
  EXPECT_EQ(s.cell().ErrorBefore, 0);
  EXPECT_EQ(s.cell().ErrorAfter, 0);
  for (const auto& [x, y] : {std::pair{0, 0}, {50, 50}, {99, 99}, {2, 97}})
    EXPECT_EQ(canvas.Pixel(x, y), Color32(200, 100, 50)) << x << "," << y;
}

TEST(Compositing, ShiftsMirrorAndMainImageBlend) {
  TBitmap32 photo(100, 100, Color32(100, 100, 100));
  photo.FillRect(TRect{0, 0, 50, 100}, Color32(0, 0, 0));  // left half black
  Scene s(photo);
  s.cell().FlipH = 1;      // black goes right
  s.cell().ShiftR = -40;   // R + 40
  s.project.AlphaPoints = {{{0, 128}, {1, 128}, {2, 128}, {3, 128}, {255, 128}}};
  s.project.BuildCurves();
  TCompositor comp(s.project, s.main, s.photos);
  TBitmap32 canvas(100, 100, Color32(255, 255, 255));
  comp.DrawCell(1, 0, canvas, 0, 0);
  EXPECT_EQ(s.cell().MainAlpha, 128);
  // Left: (140, 100, 100) half covered by blue; right: (40, 0, 0) likewise.
  const TColor32 left = canvas.Pixel(20, 50), right = canvas.Pixel(80, 50);
  EXPECT_NEAR(RedOf(left), 140 * 127 / 255, 2);
  EXPECT_NEAR(BlueOf(left), 100 * 127 / 255 + 128, 2);
  EXPECT_NEAR(RedOf(right), 40 * 127 / 255, 2);
  EXPECT_NEAR(BlueOf(right), 128, 2);
  EXPECT_GT(s.cell().ErrorAfter, 0);
}

// The error fields of a photo left 30 levels off in red by its shift: the
// average error is 10, the largest 30, the alpha is read at the average, and
// the root-mean-square error of a block channel is sqrt(30^2 / 3) = 17.
TEST(Compositing, ColourErrorsOfTheShiftedPhoto) {
  Scene s(TBitmap32(100, 100, Color32(100, 100, 60)));
  s.cell().ShiftR = -30;  // R + 30
  s.project.AlphaPoints = {{{0, 0}, {50, 100}, {100, 150}, {150, 200}, {255, 255}}};
  s.project.BuildCurves();
  TCompositor comp(s.project, s.main, s.photos);
  TBitmap32 canvas(100, 100, Color32(255, 255, 255));
  comp.DrawCell(1, 0, canvas, 0, 0);
  EXPECT_EQ(s.cell().AvgColorError, 10);
  EXPECT_EQ(s.cell().MaxColorError, 30);
  EXPECT_EQ(s.cell().MainAlpha, 20);  // the curve is 2 x at 10, 60 at 30
  EXPECT_EQ(s.cell().ErrorBefore, 17);
}

TEST(Compositing, MaskWithBorderLeavesAFrame) {
  Scene s(TBitmap32(100, 100, Color32(10, 200, 10)));
  s.project.BorderSize = 8;
  TZBLayer& l = s.project.Layer(1);
  l.LayerPattern.HasMaskImage = 1;
  l.MaskBitmap.SetSize(16, 16, Color32(255, 255, 255));
  TCompositor comp(s.project, s.main, s.photos);
  TBitmap32 canvas(100, 100, Color32(255, 0, 0));
  comp.DrawCell(1, 0, canvas, 0, 0);
  EXPECT_EQ(canvas.Pixel(1, 50), Color32(255, 0, 0));   // frame of 4 pixels
  EXPECT_EQ(canvas.Pixel(50, 98), Color32(255, 0, 0));
  EXPECT_EQ(canvas.Pixel(50, 50), Color32(10, 200, 10));
  EXPECT_EQ(canvas.Pixel(10, 10), Color32(10, 200, 10));

  // An empty mask hides the whole cell.
  l.MaskBitmap.SetSize(0, 0);
  TBitmap32 again(100, 100, Color32(255, 0, 0));
  TCompositor comp2(s.project, s.main, s.photos);
  comp2.DrawCell(1, 0, again, 0, 0);
  EXPECT_EQ(again.Pixel(50, 50), Color32(255, 0, 0));
}

TEST(Compositing, MissingPhotoDrawsNothing) {
  // A plain cell, and a shaped one with a border.
  for (const bool shaped : {false, true}) {
    Scene s(TBitmap32(100, 100, Color32(10, 200, 10)));
    if (shaped) {
      s.project.BorderSize = 8;
      s.project.Layer(1).LayerPattern.HasMaskImage = 1;
      s.project.Layer(1).MaskBitmap.SetSize(16, 16, Color32(255, 255, 255));
    }
    fs::remove(s.photos[0]);
    TCompositor comp(s.project, s.main, s.photos);
    TBitmap32 canvas(100, 100, Color32(1, 2, 3));
    comp.DrawCell(1, 0, canvas, 0, 0);
    EXPECT_EQ(canvas.Pixel(50, 50), Color32(1, 2, 3)) << shaped;
  }
}

std::int32_t Int32At(const fs::path& file, int offset) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(offset);
  std::int32_t v = 0;
  in.read(reinterpret_cast<char*>(&v), 4);
  return v;
}

TEST(Compositing, PagesAndResolution) {
  EXPECT_EQ(PixelsPerMetre(300), 11811);
  EXPECT_EQ(PixelsPerMetre(72), 2835);

  Scene s(TBitmap32(100, 100, Color32(10, 200, 10)));
  s.project.MosaicWidth = 250;
  s.project.PageWidth = 100;
  s.project.PageHeight = 100;
  s.project.Ppi = 300;
  s.project.BorderColor = 0x0000FF;  // red in settings order
  TCompositor comp(s.project, s.main, s.photos);
  TBitmap32 canvas;
  struct LogRecorder : TProgress {
    std::vector<std::string> lines;
    void Log(const std::string& l) override { lines.push_back(l); }
  } log;
  const std::string last = DrawMosaicPages(s.project, comp, canvas, log);
  for (int x = 0; x < 3; ++x)
    EXPECT_TRUE(fs::exists(s.dir / ("output_x" + std::to_string(x) + "y0.bmp"))) << x;
  EXPECT_FALSE(fs::exists(s.dir / "output.bmp"));
  EXPECT_EQ(last, (s.dir / "output_x2y0.bmp").string());
  EXPECT_EQ(Int32At(last, 38), 11811);
  EXPECT_EQ(Int32At(last, 42), 11811);
  EXPECT_EQ(Int32At(s.dir / "output_x0y0.bmp", 38), 0);
  TBitmap32 third;
  LoadImageFile32(third, last);
  EXPECT_EQ(third.Width(), 100);  // a full page, right half in the border colour
  EXPECT_EQ(third.Pixel(70, 50), Color32(255, 0, 0));
  TBitmap32 first;
  LoadImageFile32(first, s.dir / "output_x0y0.bmp");
  EXPECT_EQ(first.Pixel(50, 50), Color32(10, 200, 10));
  EXPECT_EQ(log.lines.front(), "Draw Mosaics");
  EXPECT_EQ(log.lines.back(), "PhotoMosaic Saved to " + last);

  // A single page, also for a page size below 1.
  s.project.PageWidth = 0;
  DrawMosaicPages(s.project, comp, canvas, log);
  EXPECT_TRUE(fs::exists(s.dir / "output.bmp"));
  EXPECT_EQ(Int32At(s.dir / "output.bmp", 38), 11811);
  EXPECT_EQ(canvas.Width(), 250);

  // One column of three rows: a page per row, none over output.bmp.
  fs::remove(s.dir / "output.bmp");
  s.project.MosaicWidth = 100;
  s.project.MosaicHeight = 250;
  s.project.PageWidth = s.project.PageHeight = 100;
  EXPECT_EQ(DrawMosaicPages(s.project, comp, canvas, log), (s.dir / "output_x0y2.bmp").string());
  for (int y = 0; y < 3; ++y)
    EXPECT_TRUE(fs::exists(s.dir / ("output_x0y" + std::to_string(y) + ".bmp"))) << y;
  EXPECT_FALSE(fs::exists(s.dir / "output.bmp"));
}

double Psnr(const TBitmap32& a, const TBitmap32& b) {
  double se = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TColor32 p = a.Pixel(x, y), q = b.Pixel(x, y);
      for (int d : {RedOf(p) - RedOf(q), GreenOf(p) - GreenOf(q), BlueOf(p) - BlueOf(q)}) se += d * d;
    }
  const double mse = se / (3.0 * a.Width() * a.Height());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The error fields of a cell drawn from a reduced decode (f) against those
// of the full decode (p). The averages of a photo decoded at 1/2, 1/4 or 1/8
// differ from those of the full decode by a fraction of a level, because the
// scaled inverse DCT rounds otherwise than the full one (measured on the
// photos below: up to 0.005 levels at 1/2 and 1/4, up to 0.08 at 1/8), and
// the signature truncates to whole levels: a full average of 115.000 against
// a reduced 114.995 gives 115 and 114. Only the full decode knows on which
// side of a level its average lies, so a field may be one level off (in the
// masked cases below 7 of 252 cells in AvgColorError, 22 in MaxColorError),
// and MainAlpha then one step of the alpha curve; each cell's MainAlpha is
// still the curve at its own AvgColorError.
void ExpectErrorsOfAReducedDecode(const TLayerCell& p, const TLayerCell& f, const TCurveTable& alpha) {
  EXPECT_NEAR(p.AvgColorError, f.AvgColorError, 1);
  EXPECT_NEAR(p.MaxColorError, f.MaxColorError, 1);
  EXPECT_NEAR(p.ErrorBefore, f.ErrorBefore, 1);
  EXPECT_NEAR(p.ErrorAfter, f.ErrorAfter, 1);
  EXPECT_EQ(p.MainAlpha, alpha[std::size_t(p.AvgColorError)]);
  EXPECT_EQ(f.MainAlpha, alpha[std::size_t(f.AvgColorError)]);
}

TEST(Compositing, ReducedDecodingDrawsLikeTheFullPicture) {
  TempDir dir;
  // A detailed 1600 x 1200 photo drawn into 48 x 48 cells.
  TBitmap32 photo(1600, 1200);
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 1600; ++x)
      photo.SetPixel(x, y, Color32((x * 7 + y) % 256, int(128 + 100 * std::sin(x / 40.0 + y / 90.0)),
                                   (x / 53 + y / 41) % 2 ? 230 : 20));
  const fs::path file = dir / "photo.jpg";
  SaveJpeg(photo, file, 90);
  TzbProject07 project;
  project.MosaicWidth = 96;
  project.MosaicHeight = 48;
  project.CellWidth = project.CellHeight = 48;
  project.BuildCurves();
  TZBLayer& l = project.Layer(1);
  l.Enabled = 1;
  l.CellCount = 2;
  l.Cells.resize(2);
  TBitmap32 main(96, 48, Color32(90, 120, 200));
  for (int i = 0; i < 2; ++i) {
    TLayerCell& c = l.Cells[std::size_t(i)];
    c.Rect = TRect{48 * i, 0, 48 * i + 48, 48};
    c.PhotoIndex = 0;
    c.Placed = 1;
    c.Signature = RegionSignature(c.Rect, main, 96, 48);
    c.ShiftR = 20 * i;
    c.FlipV = std::uint8_t(i);
  }
  const std::vector<std::string> photos{file.string()};
  TBitmap32 plain(96, 48), fast(96, 48);
  TzbProject07 plainProject = project;
  TCompositor a(plainProject, main, photos);
  a.ReducedDecode = false;
  a.DrawLayers(TRect{0, 0, 96, 48}, plain, NoProgress());
  TCompositor b(project, main, photos);
  b.DrawLayers(TRect{0, 0, 96, 48}, fast, NoProgress());
  EXPECT_GE(Psnr(plain, fast), 40.0);
  for (int i = 0; i < 2; ++i)
    ExpectErrorsOfAReducedDecode(plainProject.Layer(1).Cells[std::size_t(i)],
                                 l.Cells[std::size_t(i)], project.AlphaCurve);
}

// Masked cells with borders: the frame and the shape cut from a photo decoded
// at 1/2, 1/4 or 1/8 (each cell working on the whole decoded photo) must look
// as when cut from the full picture.
TEST(Compositing, ReducedDecodingDrawsMaskedCellsWithBordersLikeTheFullPicture) {
  TempDir dir;
  std::vector<std::string> photos;
  for (int k = 0; k < 3; ++k) {
    TBitmap32 photo(800, 600);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x)
        photo.SetPixel(x, y, Color32(int(128 + 100 * std::sin(x / 40.0 + k)), y * 255 / 600,
                                     int(128 + 80 * std::cos(y / 50.0 + x / 120.0 - k))));
    photos.push_back((dir / ("p" + std::to_string(k) + ".jpg")).string());
    SaveJpeg(photo, photos.back(), 90);
  }
  TBitmap32 square(64, 64, Color32(255, 255, 255));
  TBitmap32 circle(64, 64, Color32(0, 0, 0));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if ((x - 31.5) * (x - 31.5) + (y - 31.5) * (y - 31.5) < 30 * 30)
        circle.SetPixel(x, y, Color32(255, 255, 255));
  struct Case {
    const char* mask;
    int border, cellW, cellH;
  } cases[] = {{"square", 8, 32, 24}, {"square", 16, 32, 24}, {"square", 4, 48, 48},
               {"circle", 0, 32, 24}, {"circle", 8, 32, 24},  {"circle", 20, 64, 48},
               {"circle", 2, 100, 75}};
  for (const Case& t : cases) {
    SCOPED_TRACE(std::string(t.mask) + " border " + std::to_string(t.border) + " cell " +
                 std::to_string(t.cellW) + "x" + std::to_string(t.cellH));
    const int nx = 6, ny = 6, mw = nx * t.cellW, mh = ny * t.cellH;
    TzbProject07 project;
    project.MosaicWidth = mw;
    project.MosaicHeight = mh;
    project.CellWidth = t.cellW;
    project.CellHeight = t.cellH;
    project.BorderSize = t.border;
    project.BorderColor = 0x00FFFF;  // yellow
    project.BuildCurves();
    TBitmap32 main(mw, mh);
    for (int y = 0; y < mh; ++y)
      for (int x = 0; x < mw; ++x) main.SetPixel(x, y, Color32(x * 255 / mw, y * 255 / mh, 128));
    TZBLayer& l = project.Layer(1);
    l.Enabled = 1;
    l.LayerPattern.HasMaskImage = 1;
    l.MaskBitmap = std::string(t.mask) == "square" ? square : circle;
    l.CellCount = nx * ny;
    l.Cells.resize(std::size_t(nx * ny));
    for (int i = 0; i < nx * ny; ++i) {
      TLayerCell& c = l.Cells[std::size_t(i)];
      c.Rect = TRect{i % nx * t.cellW, i / nx * t.cellH, i % nx * t.cellW + t.cellW,
                     i / nx * t.cellH + t.cellH};
      c.PhotoIndex = i % 3;
      c.Placed = 1;
      c.Signature = RegionSignature(c.Rect, main, mw, mh);
      c.ShiftG = (i % 5 - 2) * 9;
      c.FlipH = std::uint8_t(i % 2);
    }
    TzbProject07 plainProject = project;
    const TColor32 yellow = Color32FromColor(project.BorderColor);
    TBitmap32 plain(mw, mh, yellow), fast(mw, mh, yellow);
    TCompositor a(plainProject, main, photos);
    a.ReducedDecode = false;
    a.DrawLayers(TRect{0, 0, mw, mh}, plain, NoProgress());
    TCompositor b(project, main, photos);
    b.WorkingSize = false;
    b.DrawLayers(TRect{0, 0, mw, mh}, fast, NoProgress());
    // The frame is about border / 2 pixels of the photo: in the cell a faint
    // tint of the first column, not a bar of border colour.
    double all = 0, firstColumns = 0;
    for (int y = 0; y < mh; ++y)
      for (int x = 0; x < mw; ++x) {
        const TColor32 p = plain.Pixel(x, y), q = fast.Pixel(x, y);
        const int d = std::abs(RedOf(p) - RedOf(q)) + std::abs(GreenOf(p) - GreenOf(q)) +
                      std::abs(BlueOf(p) - BlueOf(q));
        all += d;
        if (x % t.cellW == 0) firstColumns += d;
      }
    EXPECT_LE(all / (3.0 * mw * mh), 1.0);
    EXPECT_LE(firstColumns / (3.0 * nx * mh), 3.0);
    EXPECT_GE(Psnr(plain, fast), 36.0);
    for (int i = 0; i < nx * ny; ++i) {
      SCOPED_TRACE("cell " + std::to_string(i));
      ExpectErrorsOfAReducedDecode(plainProject.Layer(1).Cells[std::size_t(i)],
                                   l.Cells[std::size_t(i)], project.AlphaCurve);
    }
  }
}

}  // namespace
}  // namespace zb

namespace zb {
namespace {

// Pages of three overlapping layers, two of them shaped by masks with a
// border, cells reaching beyond the page, flips, shifts and photos shown in
// many cells: drawing with worker threads gives the canvas and the cell
// records of the plain one-cell-after-another draw, bit for bit.
TEST(Compositing, ParallelDrawEqualsThePlainDraw) {
  TempDir dir;
  std::vector<std::string> photos;
  for (int i = 0; i < 7; ++i) {
    photos.push_back((dir / ("p" + std::to_string(i) + ".jpg")).string());
    SaveJpeg(testing::RandomBitmap(120 + 13 * i, 90 + 7 * i, unsigned(i)), photos.back(), 85);
  }
  TzbProject07 project;
  project.MosaicWidth = 250;
  project.MosaicHeight = 170;
  project.CellWidth = 24;
  project.CellHeight = 18;
  project.BorderSize = 4;
  project.CropCellImage = 1;
  project.BuildCurves();
  TBitmap32 main = testing::RandomBitmap(125, 85, 9);
  main.SetAlpha(255);
  TBitmap32 mask(16, 16, Color32(255, 255, 255));
  mask.FillRect(TRect{0, 0, 5, 5}, Color32(0, 0, 0));
  const double factors[3] = {1.0, 0.5, 1.5};
  for (int k = 1; k <= 3; ++k) {
    TLayerPattern pattern;
    pattern.Enabled = 1;
    pattern.HorzFactor = pattern.VertFactor = factors[k - 1];
    pattern.HorzOffset = -0.3 * (k - 1);
    pattern.VertOffset = 0.2 * (k - 1);
    TZBLayer& l = project.Layer(k);
    l.BuildLayer(pattern, 250, 170, 24, 18, main, NoProgress());
    l.LayerPattern.HasMaskImage = k != 1;
    l.MaskBitmap = mask;
    for (int i = 0; i < l.CellCount; ++i) {
      TLayerCell& c = l.Cells[std::size_t(i)];
      c.Placed = (i % 11) != 3;
      c.PhotoIndex = (i * 5 + k) % 7;
      c.FlipH = std::uint8_t(i % 2);
      c.FlipV = std::uint8_t(i / 3 % 2);
      c.ShiftR = i % 30 - 15;
      c.ShiftB = 10 - i % 20;
    }
  }
  // Pictures kept by an index pass (every photo, or as many as a small
  // budget holds) stand in for decoding the photos again.
  const auto keep = [&](std::size_t budget, int side) {
    TKeptPictures kept;
    kept.Side = side;
    kept.BudgetBytes = budget;
    kept.DecodeAgain = true;
    TLibInfo info;
    TIndexOptions options;
    options.UseCache = false;
    options.Keep = &kept;
    BuildIndex(info, photos, NoProgress(), options);
    return kept;
  };
  const int side = SmallPictureSide(project.CellWidth, project.CellHeight);
  const TKeptPictures all = keep(std::size_t(1) << 30, side), some = keep(60000, side),
                      none = keep(0, side);
  ASSERT_EQ(all.Count, 7);
  ASSERT_GT(some.Count, 0);
  ASSERT_LT(some.Count, 7);
  EXPECT_LE(some.Bytes, 60000u);
  ASSERT_EQ(none.Count, 0);
  int keptUsed = 0, decoded = 0;
  const auto draw = [&](int threads, const TKeptPictures* kept = nullptr) {
    TzbProject07 p = project;
    TBitmap32 pageMain = main;
    TCompositor comp(p, pageMain, photos);
    comp.Threads = threads;
    comp.Kept = kept;
    std::string result;
    for (const TRect& page : {TRect{0, 0, 128, 100}, TRect{128, 100, 250, 170}}) {
      TBitmap32 canvas(128, 100, Color32(10, 20, 30));
      comp.DrawLayers(page, canvas, NoProgress());
      result.append(reinterpret_cast<const char*>(canvas.Bits()),
                    std::size_t(canvas.Width()) * canvas.Height() * 4);
    }
    for (int k = 1; k <= 3; ++k)
      result.append(reinterpret_cast<const char*>(p.Layer(k).Cells.data()),
                    p.Layer(k).Cells.size() * sizeof(TLayerCell));
    keptUsed = comp.KeptUsed();
    decoded = comp.Decoded();
    return result;
  };
  const std::string plain = draw(1);
  EXPECT_TRUE(draw(2) == plain);
  EXPECT_TRUE(draw(5) == plain);
  // Every photo drawn from a kept picture is one not decoded again.
  EXPECT_TRUE(draw(1, &all) == plain);
  EXPECT_EQ(decoded, 0);
  EXPECT_TRUE(draw(2, &all) == plain);
  EXPECT_EQ(decoded, 0);
  EXPECT_TRUE(draw(2, &some) == plain);
  EXPECT_GT(keptUsed, 0);
  EXPECT_GT(decoded, 0);
  EXPECT_TRUE(draw(2, &none) == plain);
  EXPECT_EQ(keptUsed, 0);
  // Pictures kept by another rule (a drawing of larger cells) are not used.
  project.CellWidth = 48;
  project.CellHeight = 36;
  const std::string larger = draw(1);
  EXPECT_TRUE(draw(2, &all) == larger);
  EXPECT_EQ(keptUsed, 0);
}

}  // namespace
}  // namespace zb

namespace zb {
namespace {

// Cells prepared at their working size (about twice the cell, from the
// photo's small picture) against cells prepared on the whole decoded photo:
// the error fields stay within one level and the drawn cells look the same,
// over masks and borders, flips and shifts, monochrome, crop on and off, and
// cells larger than the photo.
TEST(Compositing, WorkingSizeDrawsLikeTheDecodedPhoto) {
  TempDir dir;
  std::vector<std::string> photos;
  const auto photoLike = [](int w, int h, int k) {
    TBitmap32 p(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        p.SetPixel(x, y, Color32(int(128 + 100 * std::sin(x * 9.0 / w + k)), (y * 255 / h + 40 * k) % 256,
                                 ((x * 11 / w + y * 7 / h + k) % 2) ? 210 : int(60 + 50 * std::cos(y * 5.0 / h))));
    return p;
  };
  const int sizes[][2] = {{1600, 1200}, {900, 1200}, {640, 480}, {40, 30}};
  for (int k = 0; k < 4; ++k) {
    photos.push_back((dir / ("p" + std::to_string(k) + ".jpg")).string());
    SaveJpeg(photoLike(sizes[k][0], sizes[k][1], k), photos.back(), 90);
  }
  TBitmap32 circle(64, 64, Color32(0, 0, 0));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if ((x - 31.5) * (x - 31.5) + (y - 31.5) * (y - 31.5) < 30 * 30)
        circle.SetPixel(x, y, Color32(255, 255, 255));
  struct Case {
    const char* name;
    bool mask;
    int border, cellW, cellH;
    bool crop, mono;
  } cases[] = {{"plain", false, 0, 32, 24, true, false},
               {"uncropped", false, 0, 32, 24, false, false},
               {"monochrome", false, 0, 24, 32, true, true},
               {"circle", true, 0, 32, 24, true, false},
               {"circle with border", true, 8, 32, 24, true, false},
               {"wide border, uncropped", true, 20, 48, 36, false, false},
               {"small cells", true, 4, 16, 12, true, false},
               {"cells larger than a photo", true, 2, 120, 90, true, true}};
  int cellsOffByTwo = 0;
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    const int nx = 6, ny = 4, mw = nx * t.cellW, mh = ny * t.cellH;
    TzbProject07 project;
    project.MosaicWidth = mw;
    project.MosaicHeight = mh;
    project.CellWidth = t.cellW;
    project.CellHeight = t.cellH;
    project.BorderSize = t.border;
    project.BorderColor = 0x00FFFF;
    project.CropCellImage = t.crop;
    project.MonochromeCells = t.mono;
    project.BuildCurves();
    TBitmap32 main = photoLike(mw / 2 + 7, mh / 2 + 5, 9);
    TZBLayer& l = project.Layer(1);
    l.Enabled = 1;
    l.LayerPattern.HasMaskImage = t.mask;
    l.MaskBitmap = circle;
    l.CellCount = nx * ny;
    l.Cells.resize(std::size_t(nx * ny));
    for (int i = 0; i < nx * ny; ++i) {
      TLayerCell& c = l.Cells[std::size_t(i)];
      // The last column reaches beyond the mosaic.
      c.Rect = TRect{i % nx * t.cellW + (i % nx == nx - 1 ? t.cellW / 2 : 0), i / nx * t.cellH,
                     i % nx * t.cellW + t.cellW + (i % nx == nx - 1 ? t.cellW / 2 : 0),
                     i / nx * t.cellH + t.cellH};
      c.PhotoIndex = i % 4;
      c.Placed = 1;
      c.Signature = RegionSignature(c.Rect, main, mw, mh);
      c.ShiftR = (i % 7 - 3) * 11;
      c.ShiftB = (i % 5 - 2) * 17;
      c.FlipH = std::uint8_t(i % 2);
      c.FlipV = std::uint8_t(i / 2 % 2);
    }
    TzbProject07 decodedProject = project;
    const TColor32 yellow = Color32FromColor(project.BorderColor);
    TBitmap32 decoded(mw, mh, yellow), working(mw, mh, yellow);
    TCompositor a(decodedProject, main, photos);
    a.WorkingSize = false;
    a.DrawLayers(TRect{0, 0, mw, mh}, decoded, NoProgress());
    TCompositor b(project, main, photos);
    b.DrawLayers(TRect{0, 0, mw, mh}, working, NoProgress());
    EXPECT_GE(Psnr(decoded, working), 30.0);
    // The border frame is a fraction of a pixel of the working picture: the
    // first column of each cell, where it shows, stays close.
    double all = 0, firstColumns = 0;
    for (int y = 0; y < mh; ++y)
      for (int x = 0; x < mw; ++x) {
        const TColor32 p = decoded.Pixel(x, y), q = working.Pixel(x, y);
        const int d = std::abs(RedOf(p) - RedOf(q)) + std::abs(GreenOf(p) - GreenOf(q)) +
                      std::abs(BlueOf(p) - BlueOf(q));
        all += d;
        if (x % t.cellW == 0) firstColumns += d;
      }
    EXPECT_LE(all / (3.0 * mw * mh), 2.0);
    EXPECT_LE(firstColumns / (3.0 * nx * mh), 3.0);
    // Within one level, but for a rare cell by two: the colour shift clamps
    // at 0 and 255 and the spline blend rings at hard edges, and neither
    // commutes with the reduction (here, with hard-edged photos and a
    // hard-edged main image, 5 of 192 cells: one cell's ErrorAfter near 100
    // in four of the cases, one MaxColorError of small cells).
    int offByTwo = 0;
    for (int i = 0; i < nx * ny; ++i) {
      SCOPED_TRACE("cell " + std::to_string(i));
      const TLayerCell& p = decodedProject.Layer(1).Cells[std::size_t(i)];
      const TLayerCell& f = l.Cells[std::size_t(i)];
      int worst = 0;
      for (const auto field : {&TLayerCell::AvgColorError, &TLayerCell::MaxColorError,
                               &TLayerCell::ErrorBefore, &TLayerCell::ErrorAfter})
        worst = std::max(worst, std::abs(p.*field - f.*field));
      EXPECT_LE(worst, 2);
      offByTwo += worst > 1 ? 1 : 0;
      EXPECT_EQ(p.MainAlpha, project.AlphaCurve[std::size_t(p.AvgColorError)]);
      EXPECT_EQ(f.MainAlpha, project.AlphaCurve[std::size_t(f.AvgColorError)]);
    }
    cellsOffByTwo += offByTwo;
    EXPECT_LE(offByTwo, 1);
  }
  EXPECT_LE(cellsOffByTwo, 8);
}

}  // namespace
}  // namespace zb
