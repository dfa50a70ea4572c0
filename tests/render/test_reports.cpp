// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "imaging/bitmap_font.h"
#include "imaging/image_files.h"
#include "temp_dir.h"

namespace zb {
namespace {

// Checks the text reports and the difference chart of a render by building small projects in
// memory and comparing exact lines, pixels and bytes. Cell, SetGrid and Index make the layers and
// use counts, and PhotoList makes the file names; a cell's PhotoIndex is a position in both the
// index records and that list, so they must be the same length where both are used. The line and
// chart builders are tested alone first. The last two tests run WriteRenderReports on a temporary
// folder, for the files it writes and for what is left when one of them fails.
TLayerCell Cell(int left, int top, int photo, int errorAfter = 0) {
  TLayerCell c;
  c.Rect = MakeRect(left, top, left + 48, top + 48);
  c.PhotoIndex = photo;
  c.ErrorAfter = errorAfter;
  return c;
}

// A grid of cells, row by row, 48 pixels apart; photos[r][c] is the photo
// of the cell in row r, column c.
void SetGrid(TZBLayer& layer, const std::vector<std::vector<int>>& photos) {
  layer.Enabled = 1;
  layer.Cells.clear();
  for (std::size_t r = 0; r < photos.size(); ++r)
    for (std::size_t c = 0; c < photos[r].size(); ++c)
      layer.Cells.push_back(Cell(int(c) * 48, int(r) * 48, photos[r][c]));
  // CellCount is a field of its own and does not follow Cells, so it is set once the cells are in.
  layer.CellCount = int(layer.Cells.size());
}

// Fills just the photo count and the use counts, which must agree in length; the other record
// fields keep their initial values.
TLibInfo Index(const std::vector<int>& useCounts) {
  TLibInfo info;
  info.PhotoCount = int(useCounts.size());
  info.Records.resize(useCounts.size());
  for (std::size_t i = 0; i < useCounts.size(); ++i) info.Records[i].UseCount = useCounts[i];
  return info;
}

// The number in each name is the photo's index, so an expected line shows directly which photo it
// came from.
std::vector<std::string> PhotoList(int n) {
  std::vector<std::string> list;
  for (int i = 0; i < n; ++i) list.push_back("/photos/p" + std::to_string(i) + ".jpg");
  return list;
}

// The plan lines after "Mosaic Construction Plan".
TReportLines PlanRows(const TReportLines& plan) {
  auto it = std::find(plan.begin(), plan.end(), "Mosaic Construction Plan");
  EXPECT_NE(it, plan.end());
  return TReportLines(it + 1, plan.end());
}

// Numbers 0 to 9999 are padded on the right to four characters. Anything outside that range, such
// as -1 for no photo, becomes " N/A ", which is five characters wide, so such a cell shifts the
// columns after it.
TEST(PlanNumber, PadsToFourCharactersOrShowsNA) {
  const std::pair<int, std::string> cases[] = {
      {0, "0   "},   {9, "9   "},    {10, "10  "},   {99, "99  "},     {100, "100 "},
      {999, "999 "}, {1000, "1000"}, {9999, "9999"}, {10000, " N/A "}, {-1, " N/A "},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(PlanNumber(n), text) << n;
}

// Lines follow the layer number and then the order of the cells, not their position: x24y12 comes
// before x1y2. The list holds photos 0 to 19, so index 40 is printed as -1, the same as a cell
// without a photo.
TEST(Reports, PositionTableListsEnabledLayersInOrder) {
  TzbProject07 project;
  project.Layer(1).Enabled = 1;
  project.Layer(1).Cells = {Cell(0, 0, 17), Cell(96, 48, -1)};
  project.Layer(2).Cells = {Cell(5, 5, 1)};  // not enabled
  project.Layer(3).Enabled = 1;
  project.Layer(3).Cells = {Cell(24, 12, 2), Cell(1, 2, 40)};  // 40: not in the list
  const TReportLines expected = {"x0y0fid17", "x96y48fid-1", "x24y12fid2", "x1y2fid-1"};
  EXPECT_EQ(PositionTableLines(project, PhotoList(20)), expected);
}

// Unused photos keep their line, and the total adds the use counts: 3 + 0 + 12 = 15.
TEST(Reports, FileUsageCounterEndsWithTotal) {
  const TReportLines expected = {"Use time: 3   filename: /photos/p0.jpg",
                                 "Use time: 0   filename: /photos/p1.jpg",
                                 "Use time: 12   filename: /photos/p2.jpg", "total use time 15"};
  EXPECT_EQ(FileUsageLines(Index({3, 0, 12}), PhotoList(3)), expected);
}

// A cell without a photo still counts, here with 30, and equal values are kept, so 7 appears
// twice. The 99 of layer 4 would come first if layers that are off were read.
TEST(Reports, FinalDiffSortsAllReportedCellsDescending) {
  TzbProject07 project;
  project.Layer(1).Enabled = 1;
  project.Layer(1).Cells = {Cell(0, 0, 1, 7), Cell(48, 0, -1, 30)};
  project.Layer(2).Enabled = 1;
  project.Layer(2).Cells = {Cell(0, 0, 2, 12), Cell(48, 0, 2, 7)};
  project.Layer(4).Cells = {Cell(0, 0, 2, 99)};  // not enabled
  EXPECT_EQ(FinalDiffLines(FinalDiffValues(project)), (TReportLines{"30", "12", "7", "7"}));
}

// The plot fills the left 200 columns and the top 256 rows of the picture, and the rest is grey. A
// value v is a green column from y = 256 - v down to 255, with black grid lines at y = 256 - 10k
// drawn on top.
TEST(Reports, FinalDiffChart) {
  const TColor32 grey = Color32(128, 128, 128), white = Color32(255, 255, 255);
  const TColor32 green = Color32(0, 255, 0), black = Color32(0, 0, 0);

  const TBitmap32 empty = FinalDiffChart({});
  ASSERT_EQ(empty.Width(), 250);
  ASSERT_EQ(empty.Height(), 300);
  EXPECT_EQ(empty.Pixel(249, 0), grey);
  EXPECT_EQ(empty.Pixel(0, 256), grey);
  EXPECT_EQ(empty.Pixel(200, 100), grey);
  EXPECT_EQ(empty.Pixel(199, 255), white);
  EXPECT_EQ(empty.Pixel(0, 255), white);
  // The first and last grid lines lie at y = 246 and y = 6; both ends are checked, so a line must
  // span columns 0 to 199.
  for (int k : {1, 25}) {
    EXPECT_EQ(empty.Pixel(0, 256 - 10 * k), black);
    EXPECT_EQ(empty.Pixel(199, 256 - 10 * k), black);
  }
  EXPECT_EQ(empty.Pixel(200, 246), grey);
  EXPECT_EQ(empty.Pixel(100, 245), white);

  // The caption lies in the box its text covers at (20, 10), in black.
  int captionPixels = 0, strayPixels = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 200; ++x) {
      // Grid rows are 6, 16, up to 246, so they all end in 6. Their black pixels would otherwise
      // be counted as part of the caption or as strays.
      if (y % 10 == 6) continue;  // grid lines
      const bool inBox =
          x >= 20 && x < 20 + TextWidth("Final Difference") && y >= 10 && y < 10 + TextHeight();
      if (empty.Pixel(x, y) == black) (inBox ? captionPixels : strayPixels)++;
    }
  EXPECT_GT(captionPixels, 0);
  EXPECT_EQ(strayPixels, 0);

  // 1000 values 255 - i / 5: column m samples index 5m, so it is 255 - m
  // tall; column 0 reaches y = 1.
  std::vector<std::int32_t> sorted(1000);
  // The values fall from 255 to 56 in runs of five equal ones, already in the descending order
  // that FinalDiffValues gives.
  for (int i = 0; i < 1000; ++i) sorted[std::size_t(i)] = 255 - i / 5;
  const TBitmap32 chart = FinalDiffChart(sorted);
  EXPECT_EQ(chart.Pixel(0, 1), green);
  EXPECT_EQ(chart.Pixel(0, 0), white);
  EXPECT_EQ(chart.Pixel(0, 255), green);
  EXPECT_EQ(chart.Pixel(0, 256), grey);
  // Column 55 shows value 200: pixels 56..255.
  EXPECT_EQ(chart.Pixel(55, 55), white);
  EXPECT_EQ(chart.Pixel(55, 57), green);
  EXPECT_EQ(chart.Pixel(55, 56), black);  // grid line k = 20 drawn over it
  EXPECT_EQ(chart.Pixel(55, 58), green);

  // Two values: columns 0..99 show the first, 100..199 the second; 0 draws nothing.
  const TBitmap32 small = FinalDiffChart({5, 0});
  // A value of 5 fills rows 251 to 255, so row 250 above it stays white.
  EXPECT_EQ(small.Pixel(99, 251), green);
  EXPECT_EQ(small.Pixel(99, 250), white);
  EXPECT_EQ(small.Pixel(100, 255), white);
}

TEST(Reports, TilePlanNumbersUsedPhotosAndListsRows) {
  // Photos 0..12 used once each, photo 13 unused: plan number = photo.
  std::vector<int> uses(14, 1);
  // A photo with no uses gets no plan number and no ID line, so its cell in the grid is shown as
  // N/A, just like an empty one.
  uses[13] = 0;
  uses[2] = 4;
  TzbProject07 project;
  SetGrid(project.Layer(1), {{0, -1, 13}, {3, 12, 7}});
  const TReportLines plan = TilePlanLines(project, Index(uses), PhotoList(14));

  // Stops the test here if the plan is too short, since the checks below index into it directly.
  // Three heading lines and 13 ID lines put the second separator at index 16.
  ASSERT_GE(plan.size(), 20u);
  EXPECT_EQ(plan[0], "Total Used Tile count: 13 from 14 Tiles");
  EXPECT_EQ(plan[1], "--------------");
  EXPECT_EQ(plan[2], "Plan ID to File Name ");
  EXPECT_EQ(plan[3], " ID 0 use count:1  filename: /photos/p0.jpg");
  EXPECT_EQ(plan[5], " ID 2 use count:4  filename: /photos/p2.jpg");
  EXPECT_EQ(plan[15], " ID 12 use count:1  filename: /photos/p12.jpg");
  EXPECT_EQ(plan[16], "--------------");
  EXPECT_EQ(plan[17], "Mosaic Construction Plan");
  // A row is its label, five spaces and the PlanNumber texts joined without separators: "0   "
  // followed by " N/A " twice gives the first one.
  const TReportLines rows = {"  Layer: 1", "Line1     0    N/A  N/A ",
                             "Line2   " + std::string("  ") + "3   12  7   "};
  EXPECT_EQ(PlanRows(plan), rows);
}

// With nothing placed there are no ID lines, yet the layer and its rows are still listed. The
// second row starts where a cell's left edge drops from 48 back to 0.
TEST(Reports, TilePlanWithoutPlacedPhotos) {
  TzbProject07 project;
  SetGrid(project.Layer(1), {{-1, -1}, {-1, -1}});
  const TReportLines plan = TilePlanLines(project, Index({0, 0, 0}), PhotoList(3));
  const TReportLines expected = {"Total Used Tile count: 0 from 3 Tiles",
                                 "--------------",
                                 "Plan ID to File Name ",
                                 "--------------",
                                 "Mosaic Construction Plan",
                                 "  Layer: 1",
                                 "Line1      N/A  N/A ",
                                 "Line2      N/A  N/A "};
  EXPECT_EQ(plan, expected);
}

// An enabled layer gets its heading even without cells, and the line numbers start again at 1 in
// each layer.
TEST(Reports, TilePlanLayerShapes) {
  TzbProject07 project;
  SetGrid(project.Layer(1), {{0, 1, 0, 1}});  // one row
  project.Layer(2).Enabled = 1;               // enabled, no cells
  // One column: no cell lies left of the one before, so the rows run into
  // one line.
  SetGrid(project.Layer(3), {{1}, {0}, {1}});
  SetGrid(project.Layer(5), {{0}});
  // SetGrid switched the layer on; switching it off afterwards leaves a layer that has cells but
  // must not be listed.
  project.Layer(5).Enabled = 0;
  const TReportLines expected = {"  Layer: 1", "Line1     0   1   0   1   ", "  Layer: 2",
                                 "  Layer: 3", "Line1     1   0   1   "};
  EXPECT_EQ(PlanRows(TilePlanLines(project, Index({2, 2}), PhotoList(2))), expected);
}

// Binary mode keeps each CR LF as written. A file that cannot be opened reads as empty text, so a
// missing report fails the comparison.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Reports, WritesAllFilesWithCrLf) {
  zb::testing::TempDir dir;
  TzbProject07 project;
  SetGrid(project.Layer(1), {{0, 1}});
  // The second cell keeps an error of 0, which must still get its own line and its share of the
  // chart.
  project.Layer(1).Cells[0].ErrorAfter = 20;
  const TLibInfo index = Index({1, 1});
  WriteRenderReports(project, index, PhotoList(2), dir.path());

  EXPECT_EQ(ReadFile(dir / "PositionTable.txt"), "x0y0fid0\r\nx48y0fid1\r\n");
  EXPECT_EQ(ReadFile(dir / "FinalDiff.txt"), "20\r\n0\r\n");
  EXPECT_EQ(ReadFile(dir / "FileUsageCounter.txt"),
            "Use time: 1   filename: /photos/p0.jpg\r\n"
            "Use time: 1   filename: /photos/p1.jpg\r\ntotal use time 2\r\n");
  // The first line has 37 characters, and CR LF makes 39.
  EXPECT_EQ(ReadFile(dir / "TilePlan.txt").substr(0, 39),
            "Total Used Tile count: 2 from 2 Tiles\r\n");
  TBitmap32 stat;
  LoadImageFile32(stat, dir / "stat.bmp");
  EXPECT_EQ(stat, FinalDiffChart({20, 0}));
}

TEST(Reports, UnwritableFileIsNamed) {
  zb::testing::TempDir dir;
  TzbProject07 project;
  // A folder where the first report should go makes it unwritable.
  std::filesystem::create_directory(dir / "PositionTable.txt");
  // The reports are written in a fixed order and the first failure ends the run, so TilePlan.txt
  // must not appear after PositionTable.txt has failed.
  try {
    WriteRenderReports(project, Index({}), {}, dir.path());
    // Without this, a call that throws nothing would pass the test unnoticed.
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("PositionTable.txt"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "TilePlan.txt"));

  // Now a later file is blocked: FinalDiff.txt, written before stat.bmp, stays in the folder,
  // while TilePlan.txt, which comes after it, is never made.
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_directory(dir / "sub" / "stat.bmp");
  EXPECT_THROW(WriteRenderReports(project, Index({}), {}, dir / "sub"), std::runtime_error);
  EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "FinalDiff.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "TilePlan.txt"));
}

}  // namespace
}  // namespace zb
