// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "imaging/image_files.h"
#include "model/mask_catalogue.h"
#include "temp_dir.h"

namespace zb {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Writes a small patterndefine.ini into a temporary folder and checks what TMaskCatalogue reads
// from it, from names and counts to whole layer patterns and the mask shapes made from their
// pictures. The tests share this text, whose section names join mask, pattern and layer with
// commas. The ini file, and round.bmp where a test needs it, are written before the catalogue is
// opened and the pattern loaded.
const char* kCatalogue =
    "[brief]\nmaskcount=2\n"
    "[mask1]\nmaskname=Square\nmaskov=square_ov.bmp\npatterncount=2\n"
    "[mask1,pat1]\npatternname=Plain\npatov=p1.bmp\nlayercount=2\n"
    "[mask1,pat1,layer2]\nmaskimage=nothing_here.bmp\n"
    "[mask1,pat2]\npatternname=Eight\nlayercount=8\n"
    "[mask1,pat2,layer1]\nmaskimage=round.bmp\nHorzFactor=0.5\nVertFactor=0,5\n"
    "HorzOffset=0.25\nVertOffset=-0.5\n"
    "[mask12,pat3,layer1]\nHorzFactor=3\n"
    "[mask12,pat3]\nlayercount=1\n";

TEST(MaskCatalogue, Readers) {
  TempDir dir;
  dir.Write("patterndefine.ini", kCatalogue);
  const TMaskCatalogue cat(dir.path());
  ASSERT_TRUE(cat.IsOpen());
  EXPECT_EQ(cat.MaskCount(), 2);
  EXPECT_EQ(cat.MaskName(1), "Square");
  EXPECT_EQ(cat.MaskOverviewFile(1), dir / "square_ov.bmp");
  EXPECT_EQ(cat.PatternCount(1), 2);
  EXPECT_EQ(cat.PatternName(1, 2), "Eight");
  EXPECT_EQ(cat.PatternOverviewFile(1, 1), dir / "p1.bmp");
  // Pattern 2 has no patov key, and the result is an empty path, not the bare folder.
  EXPECT_EQ(cat.PatternOverviewFile(1, 2), fs::path());
  // The count is given as written; only LoadPattern cuts it to six.
  EXPECT_EQ(cat.LayerCount(1, 2), 8);
  EXPECT_EQ(cat.MaskName(5), "");
  EXPECT_EQ(TMaskCatalogue::LayerSection(12, 3, 1), "mask12,pat3,layer1");

  const TMaskCatalogue none(dir / "missing");
  EXPECT_FALSE(none.IsOpen());
  EXPECT_EQ(none.MaskCount(), 0);
  EXPECT_EQ(none.PatternCount(1), 0);
  EXPECT_EQ(none.MaskName(1), "");
  EXPECT_EQ(none.LoadPattern(1, 1).LayerCount, 0);
}

TEST(MaskCatalogue, LoadPattern) {
  TempDir dir;
  dir.Write("patterndefine.ini", kCatalogue);
  SaveBitmap32(TBitmap32(8, 8, Color32(255, 255, 255)), dir / "round.bmp");
  const TMaskCatalogue cat(dir.path());

  // Two layers without keys: factors 1, offsets 0, no mask pictures.
  const TZBPattern plain = cat.LoadPattern(1, 1);
  EXPECT_EQ(plain.MaskName, "Square");
  EXPECT_EQ(plain.PatternName, "Plain");
  EXPECT_EQ(plain.LayerCount, 2);
  for (int k = 0; k < 2; ++k) {
    const TLayerPattern& l = plain.LayerPatterns[std::size_t(k)];
    EXPECT_EQ(l.Enabled, 1);
    // Layer 2 does name a picture, nothing_here.bmp, but no such file exists, so it counts as
    // having none.
    EXPECT_EQ(l.HasMaskImage, 0);
    EXPECT_EQ(l.MaskImageFile, "");
    EXPECT_EQ(l.HorzFactor, 1.0);
    EXPECT_EQ(l.VertFactor, 1.0);
    EXPECT_EQ(l.HorzOffset, 0.0);
    EXPECT_EQ(l.VertOffset, 0.0);
  }
  EXPECT_EQ(plain.LayerPatterns[2].Enabled, 0);

  // More than six layers are cut to six.
  const TZBPattern eight = cat.LoadPattern(1, 2);
  EXPECT_EQ(eight.LayerCount, 6);
  // Only layer 1 has a section of its own; the others are enabled by the layer count alone.
  for (const TLayerPattern& l : eight.LayerPatterns) EXPECT_EQ(l.Enabled, 1);
  const TLayerPattern& first = eight.LayerPatterns[0];
  EXPECT_EQ(first.HasMaskImage, 1);
  EXPECT_EQ(first.MaskImageFile, (dir / "round.bmp").string());
  EXPECT_EQ(first.HorzFactor, 0.5);
  // The file says 0,5 here, so a decimal comma is read like a point.
  EXPECT_EQ(first.VertFactor, 0.5);
  EXPECT_EQ(first.HorzOffset, 0.25);
  EXPECT_EQ(first.VertOffset, -0.5);

  // Mask 12 lies beyond maskcount=2 and still loads, so the count does not limit what can be asked
  // for.
  EXPECT_EQ(cat.LoadPattern(12, 3).LayerPatterns[0].HorzFactor, 3.0);
  // Unknown mask or pattern: no layers, no cells.
  const TZBPattern unknown = cat.LoadPattern(9, 9);
  EXPECT_EQ(unknown.LayerCount, 0);
  EXPECT_EQ(unknown.LayerPatterns[0].Enabled, 0);
}

TEST(MaskCatalogue, MaskShapes) {
  TempDir dir;
  dir.Write("patterndefine.ini", kCatalogue);
  // A white disc-free picture: left half black, right half white.
  TBitmap32 mask(64, 64, Color32(0, 0, 0));
  mask.FillRect(TRect{32, 0, 64, 64}, Color32(255, 255, 255));
  SaveBitmap32(mask, dir / "round.bmp");
  const TMaskCatalogue cat(dir.path());
  TZBPattern pattern = cat.LoadPattern(1, 2);
  TMaskShapes shapes{};
  // Slot 1 belongs to the second layer, which has no picture in this pattern.
  shapes[1][0] = 0.5f;  // slots without a picture keep what they held
  LoadMaskShapes(pattern, shapes);
  // Each of the 2 x 2 blocks covers 32 x 32 mask pixels, so the left one is all black, 0, and the
  // right one all white, 1.
  EXPECT_FLOAT_EQ(shapes[0][1], 0.0f);  // 2 x 2 block top-left
  EXPECT_FLOAT_EQ(shapes[0][2], 1.0f);  // top-right
  EXPECT_FLOAT_EQ(shapes[1][0], 0.5f);

  // A damaged mask picture is a clear error.
  dir.Write("round.bmp", "BM broken");
  // The pattern still names the file from the earlier load; the picture itself is read anew on
  // each call, so the damage shows here.
  EXPECT_THROW(LoadMaskShapes(pattern, shapes), ImageFileError);
}

}  // namespace
}  // namespace zb
