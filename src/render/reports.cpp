// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "foundation/file_io.h"
#include "imaging/bitmap_font.h"
#include "imaging/image_files.h"

namespace zb {

namespace {

// Calls `visit` for every cell of the enabled layers, layer by layer.
template <typename Visit>
void ForEachReportedCell(const TzbProject07& project, Visit visit) {
  // Layers are numbered from 1, so the loop includes kLayerCount. The position table and the
  // difference values both walk the cells through here, which keeps their selection of cells the
  // same.
  for (int k = 1; k <= kLayerCount; ++k) {
    const TZBLayer& layer = project.Layer(k);
    if (!layer.Enabled) continue;
    for (const TLayerCell& cell : layer.Cells) visit(k, cell);
  }
}

// The photo a cell shows, or -1 when it shows none or names no line of the
// photo list.
int ReportedPhoto(const TLayerCell& cell, const std::vector<std::string>& photos) {
  const int p = cell.PhotoIndex;
  return (p >= 0 && std::size_t(p) < photos.size()) ? p : -1;
}

// PhotoCount and the length of Records are checked separately: a photo without a record counts as
// unused instead of being read past the end.
std::int32_t UseCountOf(const TLibInfo& index, int photo) {
  return std::size_t(photo) < index.Records.size() ? index.UseCount(photo) : 0;
}

// Returns a reference, so the fallback has to be a static string that outlives the call. A photo
// beyond the end of the list gets an empty name.
const std::string& PhotoLine(const std::vector<std::string>& photos, int photo) {
  static const std::string none;
  return std::size_t(photo) < photos.size() ? photos[std::size_t(photo)] : none;
}

constexpr int kChartWidth = 200;  // chart area (0, 0)-(200, 256)
constexpr int kChartBaseline = 256;
const TColor32 kChartGrey = Color32(128, 128, 128);
const TColor32 kChartWhite = Color32(255, 255, 255);
const TColor32 kChartBlack = Color32(0, 0, 0);
const TColor32 kChartGreen = Color32(0, 255, 0);

}  // namespace

// The range check also protects the padding below: for 10000 the text has five characters, and 4 -
// text.size() would wrap to a huge unsigned count.
std::string PlanNumber(int n) {
  if (n < 0 || n > 9999) return " N/A ";
  std::string text = std::to_string(n);
  text.append(4 - text.size(), ' ');
  return text;
}

TReportLines PositionTableLines(const TzbProject07& project,
                                const std::vector<std::string>& photos) {
  TReportLines lines;
  ForEachReportedCell(project, [&](int, const TLayerCell& cell) {
    std::string line = "x";
    line += std::to_string(cell.Rect.Left);
    line += "y";
    line += std::to_string(cell.Rect.Top);
    line += "fid";
    // ReportedPhoto turns an index outside the photo list into -1, so an empty cell at (32, 0)
    // gives "x32y0fid-1".
    line += std::to_string(ReportedPhoto(cell, photos));
    lines.push_back(std::move(line));
  });
  return lines;
}

TReportLines FileUsageLines(const TLibInfo& index, const std::vector<std::string>& photos) {
  TReportLines lines;
  // Summed in 64 bits, since many 32-bit counts together may exceed the range of one.
  std::int64_t total = 0;
  for (int i = 0; i < index.PhotoCount; ++i) {
    const std::int32_t uses = UseCountOf(index, i);
    total += uses;
    lines.push_back("Use time: " + std::to_string(uses) + "   filename: " + PhotoLine(photos, i));
  }
  lines.push_back("total use time " + std::to_string(total));
  return lines;
}

std::vector<std::int32_t> FinalDiffValues(const TzbProject07& project) {
  std::vector<std::int32_t> values;
  ForEachReportedCell(project,
                      [&](int, const TLayerCell& cell) { values.push_back(cell.ErrorAfter); });
  // FinalDiffChart samples this list by position and relies on the descending order.
  std::sort(values.begin(), values.end(), std::greater<>());
  return values;
}

TReportLines FinalDiffLines(const std::vector<std::int32_t>& sortedValues) {
  TReportLines lines;
  lines.reserve(sortedValues.size());
  for (std::int32_t v : sortedValues) lines.push_back(std::to_string(v));
  return lines;
}

TBitmap32 FinalDiffChart(const std::vector<std::int32_t>& sortedValues) {
  TBitmap32 chart(250, 300, kChartGrey);
  chart.FillRect(MakeRect(0, 0, kChartWidth, kChartBaseline), kChartWhite);
  DrawText(chart, 20, 10, "Final Difference", kChartBlack);

  // Worst cell on the left, best on the right: column m shows the value at
  // the same fraction m / 200 of the sorted list.
  const std::int64_t n = std::int64_t(sortedValues.size());
  if (n > 0)
    for (int m = 0; m < kChartWidth; ++m) {
      // With 1000 values, column 50 reads index 1000 * 50 / 200 = 250. With 3 values, columns 0 to
      // 66 read index 0 and column 67 moves on to index 1. As m stays below 200 the index stays
      // below n, and the 64-bit n keeps the product from overflowing an int.
      const std::int64_t v = sortedValues[std::size_t(n * m / kChartWidth)];
      if (v <= 0) continue;
      // A value of 40 starts its column at y = 216; a value of 300 would start at -44 and is cut
      // to the top edge, 0.
      const int top = int(std::max<std::int64_t>(0, kChartBaseline - v));
      chart.FillRect(MakeRect(m, top, m + 1, kChartBaseline), kChartGreen);
    }

  // Drawn after the columns so that the grid stays visible across the green. The lines run from y
  // = 246 up to y = 6.
  for (int k = 1; k <= 25; ++k) {
    const int y = kChartBaseline - 10 * k;
    chart.FillRect(MakeRect(0, y, kChartWidth, y + 1), kChartBlack);
  }
  return chart;
}

TReportLines TilePlanLines(const TzbProject07& project, const TLibInfo& index,
                           const std::vector<std::string>& photos) {
  // Plan numbers of the used photos, in photo order.
  std::vector<int> used;
  // Maps a photo index to its plan number, with -1 for an unused photo. A negative PhotoCount is
  // raised to 0 because as an unsigned size it would ask for an enormous vector.
  std::vector<int> planOf(std::size_t(std::max(index.PhotoCount, 0)), -1);
  for (int i = 0; i < index.PhotoCount; ++i)
    if (UseCountOf(index, i) > 0) {
      // The number is taken before the push, so used[planOf[i]] == i. With use counts 0, 3, 0, 1,
      // photos 1 and 3 get plan numbers 0 and 1.
      planOf[std::size_t(i)] = int(used.size());
      used.push_back(i);
    }

  TReportLines lines;
  lines.push_back("Total Used Tile count: " + std::to_string(used.size()) + " from " +
                  std::to_string(index.PhotoCount) + " Tiles");
  lines.push_back("--------------");
  lines.push_back("Plan ID to File Name ");
  for (std::size_t k = 0; k < used.size(); ++k)
    lines.push_back(" ID " + std::to_string(k) +
                    " use count:" + std::to_string(UseCountOf(index, used[k])) +
                    "  filename: " + PhotoLine(photos, used[k]));
  lines.push_back("--------------");
  lines.push_back("Mosaic Construction Plan");

  for (int k = 1; k <= kLayerCount; ++k) {
    const TZBLayer& layer = project.Layer(k);
    if (!layer.Enabled) continue;
    lines.push_back("  Layer: " + std::to_string(k));
    // An enabled layer without cells gets its heading only; going on would make the final push
    // below write a row with nothing in it.
    if (layer.Cells.empty()) continue;

    std::string row = "  ";
    int rowNumber = 0;
    for (std::size_t c = 0; c < layer.Cells.size(); ++c) {
      const TLayerCell& cell = layer.Cells[c];
      const int photo = ReportedPhoto(cell, photos);
      // The photo was checked against the photo list, whose length may differ from PhotoCount, so
      // planOf needs its own bound. A cell without a plan number prints " N/A ".
      const int plan =
          (photo >= 0 && std::size_t(photo) < planOf.size()) ? planOf[std::size_t(photo)] : -1;
      const std::string field = PlanNumber(plan);
      // Cells with Left 0, 32, 64, 0 break before the fourth; an equal Left continues the row. The
      // test c > 0 comes first because c - 1 would wrap for the first cell.
      if (c > 0 && cell.Rect.Left < layer.Cells[c - 1].Rect.Left) {
        // Writes the finished row, then the current cell opens the next one. Row numbers start at
        // 1 in each layer.
        lines.push_back("Line" + PlanNumber(++rowNumber) + row);
        row = "  " + field;
      } else {
        row += field;
      }
    }
    // The last row has no following cell to end it, so it is written here.
    lines.push_back("Line" + PlanNumber(++rowNumber) + row);
  }
  return lines;
}

void WriteReportLines(const TReportLines& lines, const std::filesystem::path& file) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  // The whole text is built in memory first and handed over in a single write.
  WriteFileBytes(file, text);
}

void WritePositionTable(const TzbProject07& project, const std::vector<std::string>& photos,
                        const std::filesystem::path& folder) {
  WriteReportLines(PositionTableLines(project, photos), folder / "PositionTable.txt");
}

void WriteFileUsageCounter(const TLibInfo& index, const std::vector<std::string>& photos,
                           const std::filesystem::path& folder) {
  WriteReportLines(FileUsageLines(index, photos), folder / "FileUsageCounter.txt");
}

void WriteFinalDiff(const TzbProject07& project, const std::filesystem::path& folder) {
  WriteReportLines(FinalDiffLines(FinalDiffValues(project)), folder / "FinalDiff.txt");
}

void WriteFinalDiffChart(const TzbProject07& project, const std::filesystem::path& folder) {
  SaveBitmap32(FinalDiffChart(FinalDiffValues(project)), folder / "stat.bmp");
}

void WriteTilePlan(const TzbProject07& project, const TLibInfo& index,
                   const std::vector<std::string>& photos, const std::filesystem::path& folder) {
  WriteReportLines(TilePlanLines(project, index, photos), folder / "TilePlan.txt");
}

void WriteRenderReports(const TzbProject07& project, const TLibInfo& index,
                        const std::vector<std::string>& photos,
                        const std::filesystem::path& folder) {
  WritePositionTable(project, photos, folder);
  WriteFileUsageCounter(index, photos, folder);
  // Sorted once and used for both the list and the chart. The two file names repeat those in
  // WriteFinalDiff and WriteFinalDiffChart, so a change to one must be made in both places.
  const std::vector<std::int32_t> diffs = FinalDiffValues(project);
  WriteReportLines(FinalDiffLines(diffs), folder / "FinalDiff.txt");
  SaveBitmap32(FinalDiffChart(diffs), folder / "stat.bmp");
  WriteTilePlan(project, index, photos, folder);
}

}  // namespace zb
