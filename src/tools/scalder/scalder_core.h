// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of scalder that need no window: the target size and the names
// of the JPEG files it writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zb::scalder {

inline constexpr int kJpegQuality = 85;
// The box a clicked picture is fitted into, and the size of the result
// bitmap before the first fit.
inline constexpr int kClickBoxWidth = 640;
inline constexpr int kClickBoxHeight = 480;

// A target width or height: a whole decimal number above 0, spaces around
// it allowed. Anything else (empty, signs, fractions, overflow) gives nothing.
std::optional<int> ParseTargetSide(std::string_view text);

// outputFolder / (the source's file name with its extension + ".jpg"), so
// a.bmp gives a.bmp.jpg and photo.JPG gives photo.JPG.jpg.
std::filesystem::path ScaledFileName(const std::filesystem::path& outputFolder,
                                     const std::filesystem::path& source);

}  // namespace zb::scalder
