// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration written beside the programs, generated in-process into a
// scratch folder and read back through the same core readers the programs use.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "generate_config.h"
#include "viewer/program_config.h"
#include "imaging/image_files.h"
#include "library/catalogue.h"
#include "model/mask_catalogue.h"
#include "model/project.h"
#include "temp_dir.h"

namespace zb {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Generates the configuration folder from the text sources and checks that the core readers get
// back what the generator was told to write. The tests on the fixture share one folder, made
// before the first of them runs and dropped after the last, so none of them may change files
// another one reads. Masks are checked by loading them and by laying out whole patterns, curves
// and photo lists down to their bytes. The last test stands apart: it feeds faulty sources to the
// generator in folders of its own and expects an error and no output.
const fs::path kSources = ZB_DATA_SOURCE_DIR;
// These counts go into the generator and are also the expected values when the libraries are read
// back. They differ, so a photo library counted as a tile library, or the reverse, fails.
constexpr TShippedConfigOptions kSmall{.PhotosPerLibrary = 12, .TileCount = 7};

// Binary mode keeps carriage returns as they are on disk, which the line-end check of the photo
// lists depends on. A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads five points stored as ten 32-bit integers, x and y in turn, so integer 3 is the y of
// points[1]. A file that is not 40 bytes long records a failure and gives five points at (0, 0),
// since the loop then never starts.
TCurvePoints ReadCurve(const fs::path& file) {
  const std::string bytes = ReadBytes(file);
  EXPECT_EQ(bytes.size(), 40u) << file;
  TCurvePoints points{};
  for (std::size_t i = 0; i < 10 && bytes.size() == 40; ++i) {
    std::uint32_t v = 0;
    // The lowest byte comes first in the file, so the bytes are taken from the last to the first:
    // 2C 01 00 00 becomes 1, then 1 * 256 + 44 = 300. Without the cast to an unsigned byte, a char
    // such as C8 could be negative and set all the higher bits.
    for (int b = 3; b >= 0; --b) v = (v << 8) | std::uint8_t(bytes[i * 4 + std::size_t(b)]);
    (i % 2 ? points[i / 2].y : points[i / 2].x) = std::int32_t(v);
  }
  return points;
}

class ShippedConfig : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    GenerateShippedConfig(dir_->path(), kSources, kSmall);
  }
  static void TearDownTestSuite() { dir_.reset(); }
  // Valid only between the suite's set-up and tear-down, because it dereferences dir_.
  static const fs::path& Root() { return dir_->path(); }

  static std::unique_ptr<TempDir> dir_;
};
std::unique_ptr<TempDir> ShippedConfig::dir_;

TEST_F(ShippedConfig, EveryLayerOfEveryPatternHasAUsableMaskPicture) {
  const TMaskCatalogue cat(Root() / "masks");
  ASSERT_TRUE(cat.IsOpen());
  ASSERT_GE(cat.MaskCount(), 6);
  std::set<std::string> names;
  // Masks and patterns are numbered from 1, while the layers inside a loaded pattern are indexed
  // from 0.
  for (int m = 1; m <= cat.MaskCount(); ++m) {
    SCOPED_TRACE(cat.MaskName(m));
    names.insert(cat.MaskName(m));
    TBitmap32 overview;
    LoadImageFile32(overview, cat.MaskOverviewFile(m));
    EXPECT_FALSE(overview.Empty());
    EXPECT_GE(cat.PatternCount(m), 2);
    EXPECT_LE(cat.PatternCount(m), 4);
    for (int p = 1; p <= cat.PatternCount(m); ++p) {
      SCOPED_TRACE(cat.PatternName(m, p));
      EXPECT_FALSE(cat.PatternName(m, p).empty());
      TBitmap32 patternOverview;
      LoadImageFile32(patternOverview, cat.PatternOverviewFile(m, p));
      EXPECT_FALSE(patternOverview.Empty());
      const TZBPattern pattern = cat.LoadPattern(m, p);
      // These two checks stop the test instead of carrying on, because the count is the bound for
      // indexing LayerPatterns below.
      ASSERT_GE(pattern.LayerCount, 1);
      ASSERT_LE(pattern.LayerCount, kMaxPatternLayers);
      EXPECT_EQ(pattern.LayerCount, cat.LayerCount(m, p));
      for (int k = 0; k < pattern.LayerCount; ++k) {
        const TLayerPattern& layer = pattern.LayerPatterns[std::size_t(k)];
        EXPECT_EQ(layer.Enabled, 1);
        ASSERT_EQ(layer.HasMaskImage, 1) << "layer " << k + 1;
        // A pitch of at least one pixel on the smallest cells the windows offer.
        EXPECT_GE(LayerStep(8, layer.HorzFactor), 1);
        EXPECT_GE(LayerStep(8, layer.VertFactor), 1);
        TBitmap32 mask;
        LoadImageFile32(mask, layer.MaskImageFile);
        ASSERT_FALSE(mask.Empty());
        // A usable mask has at least one white pixel and nothing between black and white: a single
        // softened edge pixel of 128 clears pure for the whole picture. Only the blue channel is
        // looked at, as in CoveredShare.
        bool anyWhite = false, pure = true;
        for (int y = 0; y < mask.Height(); ++y)
          for (int x = 0; x < mask.Width(); ++x) {
            const int blue = BlueOf(mask.Pixel(x, y));
            anyWhite |= blue == 255;
            pure &= blue == 0 || blue == 255;
          }
        EXPECT_TRUE(anyWhite) << layer.MaskImageFile;
        EXPECT_TRUE(pure) << layer.MaskImageFile;
      }
    }
  }
  // These shapes must be present; further ones are allowed.
  for (const char* shape : {"Square", "Circle", "Hexagon", "Diamond", "Rounded square", "Heart"})
    EXPECT_TRUE(names.count(shape)) << shape;
}

// The share of the inner part of a canvas that the layers of a pattern cover
// with their mask pictures, the cells placed by the layer builder.
double CoveredShare(const TZBPattern& pattern, int cell) {
  // The outer two cells on each side are not measured, as cells there may lack neighbours that
  // would close their gaps. With a cell of 32 the canvas is 512 pixels wide and the measured part
  // 384 x 384, or 147456 pixels.
  const int side = 16 * cell, margin = 2 * cell;
  std::vector<char> covered(std::size_t(side) * side, 0);
  TBitmap32 mainImage(side, side, Color32(128, 128, 128));
  for (int k = 0; k < pattern.LayerCount; ++k) {
    TZBLayer layer;
    layer.Enabled = 1;
    layer.BuildLayer(pattern.LayerPatterns[std::size_t(k)], side, side, cell, cell, mainImage,
                     NoProgress());
    const TBitmap32& mask = layer.MaskBitmap;
    // Cells may reach over the canvas edge, so each rectangle is clipped before its pixels index
    // covered.
    for (const TLayerCell& c : layer.Cells)
      for (int y = std::max(c.Rect.Top, 0); y < std::min(c.Rect.Bottom, side); ++y)
        for (int x = std::max(c.Rect.Left, 0); x < std::min(c.Rect.Right, side); ++x) {
          // Scales a position in the cell to the mask picture. For a mask 256 wide and a cell of
          // 32, offset 5 reads column 5 * 256 / 32 = 40, and the last offset, 31, reads 248, still
          // inside the mask.
          const int mx = (x - c.Rect.Left) * mask.Width() / cell;
          const int my = (y - c.Rect.Top) * mask.Height() / cell;
          // A pixel is marked, not counted, so overlapping cells and layers cannot lift the share
          // above 1.
          if (BlueOf(mask.Pixel(mx, my)) != 0) covered[std::size_t(y) * side + x] = 1;
        }
  }
  int inner = 0, hit = 0;
  for (int y = margin; y < side - margin; ++y)
    for (int x = margin; x < side - margin; ++x, ++inner) hit += covered[std::size_t(y) * side + x];
  return double(hit) / inner;
}

TEST_F(ShippedConfig, ClosedPatternsLeaveNoGaps) {
  const TMaskCatalogue cat(Root() / "masks");
  struct Case {
    const char* Mask;
    const char* Pattern;
  };
  const Case cases[] = {{"Square", "Plain grid"},
                        {"Square", "Brick rows"},
                        {"Hexagon", "Honeycomb"},
                        {"Diamond", "Gaps filled"},
                        {"Triangle", "Alternating"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Mask) + " / " + c.Pattern);
    TZBPattern pattern;
    // Patterns are looked up by name, so their order in the catalogue does not matter. If a name
    // pair occurred twice, the later one would be used.
    for (int m = 1; m <= cat.MaskCount(); ++m)
      for (int p = 1; p <= cat.PatternCount(m); ++p)
        if (cat.MaskName(m) == c.Mask && cat.PatternName(m, p) == c.Pattern)
          pattern = cat.LoadPattern(m, p);
    ASSERT_GT(pattern.LayerCount, 0);
    // At this cell size the limit lets at most 737 of the 147456 measured pixels stay uncovered.
    EXPECT_GE(CoveredShare(pattern, 32), 0.995);
  }
}

TEST_F(ShippedConfig, CurveFiles) {
  const fs::path folder = Root() / "config" / "enhance";
  const TzbProject07 defaults;
  EXPECT_EQ(ReadCurve(folder / "default.ehc"), defaults.EnhancePoints);
  EXPECT_EQ(ReadCurve(folder / "default.amc"), defaults.AlphaPoints);
  std::set<std::string> extensions;
  for (const auto& entry : fs::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    extensions.insert(entry.path().extension().string());
    const TCurvePoints points = ReadCurve(entry.path());
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_TRUE(points[i].x >= 0 && points[i].x <= 255 && points[i].y >= 0 && points[i].y <= 255);
      // Each x must be strictly greater than the one before, so two points at x 64 fail even when
      // their y values differ.
      if (i > 0) {
        EXPECT_GT(points[i].x, points[i - 1].x);
      }
    }
  }
  // Comparing the whole set also rejects a file of any other kind in the folder.
  EXPECT_EQ(extensions, (std::set<std::string>{".amc", ".ehc"}));
}

TEST_F(ShippedConfig, LibrariesListTheirPhotos) {
  const fs::path root = InitLibraryRoot(Root());
  const std::vector<std::string> libraries = ListLibraries(root, -1);
  ASSERT_EQ(libraries.size(), 3u);
  EXPECT_EQ(ListLibraries(root, kTileLibraryType),
            std::vector<std::string>{(root / "Demo Tiles").string()});

  std::size_t total = 0;
  for (const std::string& library : libraries) {
    SCOPED_TRACE(library);
    const Tlibcfg config = ReadLibraryConfig(fs::path(library) / "libcfg.cfg");
    EXPECT_EQ(config.PathType, 1);
    const bool tiles = config.coltype == kTileLibraryType;
    const int expected = tiles ? kSmall.TileCount : kSmall.PhotosPerLibrary;
    EXPECT_EQ(config.PhotoCount, expected);

    const fs::path listFile = fs::path(library) / "filelist.lst";
    const std::string text = ReadBytes(listFile);
    // The first line gives the columns and the rows. The rows include the heading and an empty
    // last row, so 12 photos give "3,14".
    EXPECT_EQ(text.substr(0, text.find('\r')), "3," + std::to_string(expected + 2));
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
      ASSERT_EQ(text[i - 1], '\r') << "line ends at byte " << i;

    const TPhotoGrid grid = ReadFileList(listFile);
    ASSERT_EQ(grid.PhotoCount(), expected);
    EXPECT_EQ(grid.Cell(0, 0), "File Name");
    EXPECT_EQ(grid.Cell(0, grid.Rows - 1), "");
    // Skips the heading in row 0 and the empty last row.
    for (int row = 1; row <= grid.Rows - 2; ++row) {
      const fs::path photo = ResolveEntry(grid.Cell(0, row), config);
      ASSERT_EQ(DetectImageFileType(photo), iftJpeg) << photo;
      EXPECT_EQ(grid.Cell(1, row), std::to_string(fs::file_size(photo)));
      EXPECT_EQ(grid.Cell(2, row), "JPG");
      TBitmap32 picture;
      LoadImageFile32(picture, photo);
      if (tiles) {
        EXPECT_EQ(picture.Width(), picture.Height());
      }
    }
    total += std::size_t(grid.PhotoCount());
  }
  // The combined list must hold each library's photos once: with two photo libraries and one of
  // tiles, 12 + 12 + 7 = 31.
  EXPECT_EQ(BuildCellImageList(libraries, {}, {}).size(), total);
}

TEST_F(ShippedConfig, DemoImageAndEmptyFolders) {
  TBitmap32 picture;
  LoadImageFile32(picture, Root() / "demo" / "mainimage.jpg");
  EXPECT_EQ(picture.Width(), 800);
  EXPECT_EQ(picture.Height(), 600);
  for (const char* folder : {"projects", "toolkit"}) {
    EXPECT_TRUE(fs::is_directory(Root() / folder)) << folder;
    EXPECT_TRUE(fs::is_empty(Root() / folder)) << folder;
  }
  // zorbel's web addresses are settings of the installation.
  ASSERT_TRUE(fs::is_regular_file(Root() / "zorbel.ini"));
  // The expected value is the built-in default, so the written settings file and the program's
  // default have to be changed together.
  EXPECT_EQ(ReadInstallSettings(Root()).HomePage, TInstallSettings{}.HomePage);
}

TEST_F(ShippedConfig, SameSourcesGiveTheSameFiles) {
  TempDir again;
  GenerateShippedConfig(again.path(), kSources, kSmall);
  std::vector<fs::path> files;
  // Paths are kept relative to the root, so the same name can be looked up in the second folder.
  for (const auto& entry : fs::recursive_directory_iterator(Root()))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), Root()));
  std::size_t seen = 0;
  for (const auto& entry : fs::recursive_directory_iterator(again.path()))
    seen += entry.is_regular_file();
  // The loop below looks only for files of the first folder; equal counts are what reveal an extra
  // file in the second.
  EXPECT_EQ(seen, files.size());
  // The bytes are compared inside EXPECT_TRUE, so a difference prints the file's name and not the
  // contents of two pictures.
  for (const fs::path& file : files)
    EXPECT_TRUE(ReadBytes(Root() / file) == ReadBytes(again.path() / file)) << file;
}

TEST(ShippedConfigSources, FaultsNameTheLineAndWriteNothing) {
  const std::string goodMasks = ReadBytes(kSources / "masks.txt");
  const std::string goodCurves = ReadBytes(kSources / "curves.txt");
  std::string sevenLayers = "mask square Square\npattern p P\n";
  for (int k = 0; k < 7; ++k) sevenLayers += "layer square 1 1 0 0\n";
  struct Case {
    const char* Masks;   // null: the shipped masks.txt
    const char* Curves;  // null: the shipped curves.txt
    const char* Message;
  };
  const Case cases[] = {
      {"mask square Square\n  pattern p P\n    layer star 1 1 0 0\n", nullptr,
       "masks.txt:3: unknown shape: star"},
      {"mask square Square\n    layer square 1 1 0 0\n", nullptr, "masks.txt:2: layer before"},
      {"mask square Square\npattern p P\nlayer square 0 1 0 0\n", nullptr, "masks.txt:3: factors"},
      {"mask square Square\npattern p P\nlayer square 1 1 0\n", nullptr,
       "masks.txt:3: layer needs"},
      {sevenLayers.c_str(), nullptr, "masks.txt:9: more than 6 layers"},
      {nullptr, "soft.ehc 10 200 5 140 100 100 150 70 200 50\n", "curves.txt:1: x must ascend"},
      {nullptr, "\nloud.txt 0 0 1 1 2 2 3 3 4 4\n", "curves.txt:2: a curve file name"},
      {nullptr, "soft.amc 0 0 1 1 2 2 3 3 4 256\n", "curves.txt:1: values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    TempDir dir;
    const fs::path sources = dir / "sources";
    dir.Write("sources/masks.txt", c.Masks ? c.Masks : goodMasks);
    dir.Write("sources/curves.txt", c.Curves ? c.Curves : goodCurves);
    try {
      GenerateShippedConfig(dir / "bin", sources, kSmall);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
    // Holds for faults in the curves too, so both sources must be read and checked before the
    // output folder is created.
    EXPECT_FALSE(fs::exists(dir / "bin"));
  }
}

}  // namespace
}  // namespace zb
