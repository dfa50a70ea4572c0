// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of sortling that need no window: aspect classes, class folders,
// target names, the debug file and copies that never overwrite.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "imaging/bitmap24.h"

namespace zb::sortling {

// The class folders made under the output folder, in the order they are made.
inline constexpr std::array<std::string_view, 8> kClassFolders = {
    "thin", "2x3", "3x4", "1x1", "4x3", "3x2", "fat", "other"};
inline constexpr std::string_view kOtherClass = "other";
inline constexpr std::string_view kDebugFileName = "dbg.txt";

// Trunc(ratio * 100) with the product formed in extended precision and not
// rounded to a double first: 0.3 (30 x 100) gives 29, 1.2 gives 119.
std::int64_t AspectPercent(double ratio);

// The class folder of a truncated percentage: below 30 "other", 30..50
// "thin", 51..70 "2x3", 71..80 "3x4", 81..120 "1x1", 121..140 "4x3",
// 141..160 "3x2", 161..400 "fat", above 400 "other".
std::string_view AspectClassFolder(std::int64_t percent);

// The class of a picture, from its AspectRatio; an empty one is "other".
std::string_view AspectClassOf(const TBitmap24& picture);

// Creates the output folder when missing, then each class folder in it.
void MakeClassFolders(const std::filesystem::path& outputFolder);

// The name a listed picture is copied under: with `digitalId`, its line
// number followed by its own extension (line 17, a.JPG -> 17.JPG), else its
// own file name.
std::filesystem::path TargetName(const std::filesystem::path& source, int line, bool digitalId);

// Rewrites outputFolder/dbg.txt to hold `name`, without a line end. Raises
// std::filesystem::filesystem_error when it cannot be written.
void WriteDebugName(const std::filesystem::path& outputFolder, const std::filesystem::path& name);

// Copies `source` byte for byte to `target` unless something of that name
// already exists; true when it copied. Other failures raise
// std::filesystem::filesystem_error.
bool CopyIfAbsent(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace zb::sortling
