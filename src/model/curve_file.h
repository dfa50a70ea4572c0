// SPDX-License-Identifier: GPL-3.0-or-later
// Curve files (.ehc for the enhance curve, .amc for the main-image alpha
// curve): exactly 40 bytes, five points, x then y of each as little-endian
// int32, no header.
#pragma once

#include <filesystem>

#include "model/project.h"

namespace zb {

// Reads the points a file holds; a file shorter than 40 bytes fills only the
// points it covers and the others keep their values. False when the file
// cannot be opened (the points stay as they were).
bool ReadCurveFile(const std::filesystem::path& file, TCurvePoints& points);
// Writes the 40 bytes in one piece; std::runtime_error naming the file when
// it cannot be written.
void WriteCurveFile(const std::filesystem::path& file, const TCurvePoints& points);

}  // namespace zb
