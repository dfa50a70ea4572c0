// SPDX-License-Identifier: GPL-3.0-or-later
// Curve files (.ehc, .amc): read, turned into a table, written back.
#include <cstdint>

#include "fuzz_support.h"
#include "model/curve_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zb;
  const fuzz::fs::path file = fuzz::InputFile("input.ehc", data, size);
  TCurvePoints points{};
  try {
    if (!ReadCurveFile(file, points)) return 0;
  } catch (const std::exception&) {
    return 0;
  }
  TCurveTable table{};
  BuildCurveTable(points, table);
  WriteCurveFile(fuzz::ScratchFolder() / "saved.ehc", points);
  return 0;
}
