// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/bitmap_font.h"

#include <gtest/gtest.h>

namespace zb {
namespace {

// The pixels of `bitmap` that hold `color`, as a picture of '#' and '.'.
std::string Picture(const TBitmap32& bitmap, TColor32 color) {
  std::string s;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) s += bitmap.Pixel(x, y) == color ? '#' : '.';
    s += '\n';
  }
  return s;
}

TEST(BitmapFont, DrawsGlyphRowsAtPositionAndScale) {
  const TColor32 ink = Color32(1, 2, 3), paper = Color32(200, 200, 200);
  TBitmap32 b(8, 10, paper);
  DrawText(b, 1, 0, "T", ink);
  EXPECT_EQ(Picture(b, ink),
            ".#####..\n"
            "...#....\n"
            "...#....\n"
            "...#....\n"
            "...#....\n"
            "...#....\n"
            "...#....\n"
            "........\n"
            "........\n"
            "........\n");
  EXPECT_EQ(b.Pixel(0, 0), paper);  // the background is left alone

  TBitmap32 big(12, 4, paper);
  DrawText(big, 0, 0, "T", ink, 2);
  EXPECT_EQ(Picture(big, ink),
            "##########..\n"
            "##########..\n"
            "....##......\n"
            "....##......\n");

  EXPECT_EQ(TextWidth("ab"), 11);
  EXPECT_EQ(TextWidth("ab", 2), 22);
  EXPECT_EQ(TextWidth(""), 0);
  EXPECT_EQ(TextHeight(3), 27);
}

TEST(BitmapFont, UnknownCharactersAreBoxesAndDrawingClips) {
  const unsigned char* box = FontGlyph('\x01');
  EXPECT_EQ(FontGlyph('\xE9'), box);
  EXPECT_NE(FontGlyph('~'), box);
  EXPECT_EQ(box[0], 0x1F);
  EXPECT_EQ(box[3], 0x11);

  // Text running off every edge writes only the pixels inside.
  TBitmap32 b(4, 4, 0);
  DrawText(b, -3, -2, "WWWW", Color32(255, 255, 255), 3);
  DrawText(b, 2, 2, "\x01\x01", Color32(255, 255, 255));
  EXPECT_EQ(b.Pixel(2, 3), Color32(255, 255, 255));  // left side of the box
  EXPECT_EQ(b.Pixel(3, 3), TColor32(0));             // its inside
}

}  // namespace
}  // namespace zb
