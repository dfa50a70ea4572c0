// SPDX-License-Identifier: GPL-3.0-or-later
#include "curve_file.h"
#include "foundation/file_io.h"

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace zb {

// Moves curve points between memory and their 40-byte file, composing and splitting each number
// with shifts so that the machine's byte order has no effect. Reading decodes only after the file
// access has succeeded, so a failure leaves the points alone.
bool ReadCurveFile(const std::filesystem::path& file, TCurvePoints& points) {
  std::array<unsigned char, 40> bytes{};
  std::size_t got = 0;
  try {
    // Only the first 40 bytes count, whatever the file's size.
    TInputFile in(file, std::numeric_limits<std::uint64_t>::max());
    got = in.Read(bytes.data(), bytes.size());
  } catch (const std::runtime_error&) {
    return false;
  }
  const auto int32At = [&](std::size_t at) {
    return std::int32_t(std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
                        std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24);
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Each coordinate needs all four of its bytes: with 12 bytes read, point 0 is set whole, point
    // 1 gets its x and keeps its y.
    if (got >= 8 * i + 4) points[i].x = int32At(8 * i);
    if (got >= 8 * i + 8) points[i].y = int32At(8 * i + 4);
  }
  return true;
}

void WriteCurveFile(const std::filesystem::path& file, const TCurvePoints& points) {
  std::string bytes;
  for (const TCurvePoint& p : points)
    for (std::int32_t v : {p.x, p.y})
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char((std::uint32_t(v) >> shift) & 0xFF));
  WriteFileBytes(file, bytes);
}

}  // namespace zb
