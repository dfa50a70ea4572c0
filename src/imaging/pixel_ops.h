// SPDX-License-Identifier: GPL-3.0-or-later
// Pixel operations: grey, channel offsets, mirroring, mask shaping, level
// charts. Each takes a source and a destination that may be the same
// object; when they differ the destination becomes a changed copy.
#pragma once

#include "bitmap24.h"
#include "bitmap32.h"

namespace zb {

// The pixels of `area` (inside `source`) as a bitmap of their own.
TBitmap32 CopyArea(const TBitmap32& source, const TRect& area);

// Y = Trunc(0.299 R) + Trunc(0.587 G) + Trunc(0.114 B); white gives 254.
void MakeGrey(const TBitmap32& src, TBitmap32& dst);
// Grey value of one colour by the same tables.
int GreyOf(int r, int g, int b);

// Adds the offsets to each channel, clamped to 0..255; alpha 255.
void OffsetChannels(const TBitmap32& src, TBitmap32& dst, int dR, int dG, int dB);

void Mirror(const TBitmap32& src, TBitmap32& dst, bool horizontal, bool vertical);

// dst = src with alpha 255 where the mask, shrunk to (w - border) x
// (h - border) and placed at (border div 2, border div 2), has a non-zero
// blue byte, and 0 elsewhere; dst is set to blend when drawn.
void ApplyMask(const TBitmap32& src, TBitmap32& dst, const TBitmap32& mask, int border);
// The same with the mask already shrunk to (w - border) x (h - border); a
// shape of any other size leaves the whole bitmap transparent.
void ApplyResizedMask(TBitmap32& bitmap, const TBitmap32& shape, int border);

// Histogram picture of one channel (0: R, G and B together, 1 R, 2 G, 3 B)
// of `source`. The 32-bit variant sets `dest` to 128 x 48 first; the 24-bit
// one scales the chart into `dest`'s present size.
void ColorLevelChart(const TBitmap32& source, TBitmap32& dest, int channel);
void ColorLevelChart(const TBitmap24& source, TBitmap24& dest, int channel);

// width / height, 0 when either is 0.
double AspectRatio(const TBitmap32& bitmap);
double AspectRatio(const TBitmap24& bitmap);

}  // namespace zb
