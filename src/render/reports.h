// SPDX-License-Identifier: GPL-3.0-or-later
// The reports a finished render leaves in the project folder: where each
// cell's photo went (PositionTable.txt), how often each photo was used
// (FileUsageCounter.txt), the final cell errors sorted from the worst
// (FinalDiff.txt) with a chart of them (stat.bmp), and the construction plan
// that numbers the used photos and lists them row by row (TilePlan.txt).
//
// The text builders return the lines without line ends; the files end every
// line, the last one included, with CR LF. File names and paths are written
// byte for byte as they are held.
//
// The cells reported are those of the enabled layers (Enabled set) 1..7, in
// layer order and array order. A cell whose PhotoIndex does not name a line
// of the photo list (a damaged layout) is reported as an empty cell.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "library/color_index.h"
#include "model/project.h"

namespace zb {

using TReportLines = std::vector<std::string>;

// The number field of the tile plan: n padded with blanks to four
// characters for 0..9999 ("7   ", "12  ", "345 ", "1234"), " N/A " for
// anything else, -1 included.
std::string PlanNumber(int n);

// "x" Left "y" Top "fid" PhotoIndex per cell, -1 for an empty cell.
TReportLines PositionTableLines(const TzbProject07& project,
                                const std::vector<std::string>& photos);

// "Use time: " count "   filename: " path for photos 0..PhotoCount-1, then
// "total use time " and the sum of the counts.
TReportLines FileUsageLines(const TLibInfo& index, const std::vector<std::string>& photos);

// ErrorAfter of every cell, placed or not, sorted from the largest down.
std::vector<std::int32_t> FinalDiffValues(const TzbProject07& project);
TReportLines FinalDiffLines(const std::vector<std::int32_t>& sortedValues);

// The 250 x 300 chart of stat.bmp for values sorted from the largest down:
// a grey picture with a white 200 x 256 chart area at the top left, the
// caption "Final Difference" in black at (20, 10), for x = 0..199 a green
// column of the value v = values[n * x / 200] (n values) holding the pixels
// 256 - v <= y < 256 (a value v is v pixels tall, 0 draws nothing, the
// column stays inside the chart area), and black grid lines over the chart
// width at y = 256 - 10k, k = 1..25. No columns without values.
TBitmap32 FinalDiffChart(const std::vector<std::int32_t>& sortedValues);

// The construction plan: the used photos (UseCount > 0) numbered from 0 in
// photo order with their counts and paths, then per enabled layer its grid
// rows, each row a "Line" with the plan numbers of its cells. A row ends
// where a cell lies left of the cell before it.
TReportLines TilePlanLines(const TzbProject07& project, const TLibInfo& index,
                           const std::vector<std::string>& photos);

// Writes `lines` to `file`, each ended by CR LF. Raises std::runtime_error
// naming the file when it cannot be written.
void WriteReportLines(const TReportLines& lines, const std::filesystem::path& file);

// One report file each, written into `folder`.
void WritePositionTable(const TzbProject07& project, const std::vector<std::string>& photos,
                        const std::filesystem::path& folder);
void WriteFileUsageCounter(const TLibInfo& index, const std::vector<std::string>& photos,
                           const std::filesystem::path& folder);
void WriteFinalDiff(const TzbProject07& project, const std::filesystem::path& folder);
void WriteFinalDiffChart(const TzbProject07& project, const std::filesystem::path& folder);
void WriteTilePlan(const TzbProject07& project, const TLibInfo& index,
                   const std::vector<std::string>& photos, const std::filesystem::path& folder);

// All five, in the order PositionTable.txt, FileUsageCounter.txt,
// FinalDiff.txt, stat.bmp, TilePlan.txt, into `folder` (the render job
// passes the project's Projectpath). The first file that cannot be written
// raises std::runtime_error naming it, and the later ones are not written.
void WriteRenderReports(const TzbProject07& project, const TLibInfo& index,
                        const std::vector<std::string>& photos,
                        const std::filesystem::path& folder);

}  // namespace zb
