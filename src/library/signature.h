// SPDX-License-Identifier: GPL-3.0-or-later
// Colour signatures of pictures and of regions of the main image, the
// luminance profile of a mask, and the block pictures of a signature.
#pragma once

#include <array>

#include "imaging/bitmap32.h"
#include "library/color_signature.h"

namespace zb {

// Index 0..215 into the 6 x 6 x 6 colour cube with levels 0, 51, ... 255.
int CubeIndex(int r, int g, int b);

// The picture reduced to 64 x 64 by area averaging (alpha plays no part),
// then integer means over the whole and over the 2 x 2, 4 x 4, 8 x 8 blocks.
// An empty picture gives the signature of black.
ColorSignature ComputeSignature(const TBitmap32& picture);
// The same with every block mean taken straight from the picture's area under
// the block (each pixel weighted by its share), also for pictures smaller
// than 64 x 64, where the halftone enlargement would blend pixel centres: as
// a reduction from a larger picture of the same content gives. For the
// working pictures of the drawing. For a 64 x 64 picture it is
// ComputeSignature; otherwise it differs from a stretch to 64 x 64 by area
// only by the rounding of the stretched pixels.
ColorSignature AreaSignature(const TBitmap32& picture);
// The same from a picture that is already 64 x 64.
ColorSignature SignatureOf64(const TBitmap32& reduced64);

using LuminanceProfile = std::array<float, 85>;
LuminanceProfile ProfileOf(const ColorSignature& signature);
LuminanceProfile ComputeLuminanceProfile(const TBitmap32& picture);

// Signature of a rectangle of the mosaic canvas as covered by the main image,
// which is scaled from its own size to the canvas size. Parts of the rect
// outside the canvas count as black. The main image is drawn opaque with the
// Spline filter (its alpha plays no part) and is not changed, so regions may
// be signed from several threads at once; the cost follows the rect's area.
ColorSignature RegionSignature(const TRect& rect, const TBitmap32& mainImage, int mosaicWidth,
                               int mosaicHeight);

// A 64 x 64 picture of one level of a signature: level 1 the whole average,
// 4, 16 or 64 the blocks; grey (Y) when `mono`. Other levels only size it.
void SignaturePreview(TBitmap32& bitmap, const ColorSignature& signature, int level, bool mono);

}  // namespace zb
