// SPDX-License-Identifier: GPL-3.0-or-later
// A small built-in bitmap font for the pictures the core draws itself
// (chart captions and the like): printable ASCII in 5 x 9 cells (7 rows from
// the top to the baseline, 2 rows for descenders), one blank column between
// characters. Any other byte is drawn as an outlined box.
#pragma once

#include <string_view>

#include "imaging/bitmap32.h"

namespace zb {

constexpr int kFontGlyphWidth = 5;
constexpr int kFontGlyphHeight = 9;
constexpr int kFontAdvance = kFontGlyphWidth + 1;

// The 9 rows of a character's glyph, top first; bit 4 is the leftmost column.
const unsigned char* FontGlyph(char c);

// Width and height in pixels that DrawText covers for `text` at `scale`
// (the width leaves out the blank column after the last character).
int TextWidth(std::string_view text, int scale = 1);
int TextHeight(int scale = 1);

// Draws `text` with the top-left corner of its first character at (x, y),
// each font pixel a scale x scale square. Only the set pixels of the glyphs
// are written (opaque `color`); the background is left as it is, and pixels
// outside the bitmap are skipped.
void DrawText(TBitmap32& bitmap, int x, int y, std::string_view text, TColor32 color,
              int scale = 1);

}  // namespace zb
