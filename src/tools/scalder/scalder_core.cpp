// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/scalder/scalder_core.h"

#include <charconv>

namespace zb::scalder {

// Turns typed sizes into numbers and picture names into JPEG names, without touching the disk.
std::optional<int> ParseTargetSide(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit, so "64.5" yields 64 with end short of the text and is
  // refused.
  if (ec != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

std::filesystem::path ScaledFileName(const std::filesystem::path& outputFolder,
                                     const std::filesystem::path& source) {
  // Keeping the old extension keeps a.bmp and a.jpg apart.
  return outputFolder / (source.filename().native() + ".jpg");
}

}  // namespace zb::scalder
