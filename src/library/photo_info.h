// SPDX-License-Identifier: GPL-3.0-or-later
// What the mode windows show when a photo of a library or of the user's own
// list is clicked: its preview, size and aspect texts, and on request its
// colour-level chart and the four block pictures of its signature.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "imaging/bitmap32.h"
#include "library/color_signature.h"

namespace zb {

struct TPhotoInfo {
  ColorSignature Signature;
  // The picture fitted into the preview box; unset when the photo could not
  // be loaded (the preview keeps what it showed).
  std::optional<TBitmap32> Preview;
  std::string SizeText;                   // "640x480 pixels"
  std::optional<std::string> AspectText;  // "1.3333"; unset: the label keeps its text
  bool MoreVisible = false;               // the five extra pictures are shown
  TBitmap32 LevelChart;                   // 128 x 48, R, G and B counted together
  std::array<TBitmap32, 4> Blocks;        // signature levels 1, 4, 16 and 64
};

// Loads `file` (grey when `grey`), signs it and prepares what the window
// shows. A photo that cannot be loaded counts as an empty picture.
TPhotoInfo ShowPhotoInfo(const std::filesystem::path& file, bool grey, bool moreColorData,
                         int previewWidth, int previewHeight);

}  // namespace zb
