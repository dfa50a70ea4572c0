// SPDX-License-Identifier: GPL-3.0-or-later
// The web mosaic: the cell table, the folder it is written into, its files,
// and the page itself in headless Chromium.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "export/mosaic_export.h"
#include "export/web_mosaic.h"
#include "export_test_support.h"
#include "temp_dir.h"

namespace zb {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using namespace zb::testing;

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TLayerCell Cell(int left, int top, int w, int h, int photo, bool placed = true) {
  TLayerCell c;
  c.Rect = {left, top, left + w, top + h};
  c.PhotoIndex = photo;
  c.Placed = placed ? 1 : 0;
  return c;
}

TEST(WebMosaic, TheCellTableNamesThePlacedCellsInDrawingOrder) {
  TzbProject07 p;
  p.Projectname = "beach \"2009\"";
  p.Layer(1).Enabled = 1;
  p.Layer(1).Cells = {Cell(0, 0, 10, 8, 2), Cell(10, 0, 10, 8, 0, false), Cell(20, 0, 10, 8, 7),
                      Cell(30, 0, 10, 8, 2)};
  p.Layer(2).Enabled = 0;  // a disabled layer is not drawn
  p.Layer(2).Cells = {Cell(0, 0, 10, 8, 1)};
  p.Layer(3).Enabled = 1;
  p.Layer(3).Cells = {Cell(5, 4, 10, 8, 1), Cell(-5, 4, 10, 8, -1)};
  const std::vector<std::string> photos = {"/home/u/a.jpg", "/home/u/pics/b\\2.JPG", "/srv/c d.bmp"};
  const TCellTable t = BuildCellTable(p, photos);
  // Photo 7 lies outside the list, -1 names none: both left out.
  ASSERT_EQ(t.Cells.size(), 3u);
  EXPECT_EQ(t.Photos, (std::vector<std::string>{"c d.bmp", "b\\2.JPG"}));
  EXPECT_EQ(t.Cells[0].Rect, (TRect{0, 0, 10, 8}));
  EXPECT_EQ(t.Cells[0].Photo, 0);
  EXPECT_EQ(t.Cells[1].Rect, (TRect{30, 0, 40, 8}));
  EXPECT_EQ(t.Cells[1].Photo, 0);
  EXPECT_EQ(t.Cells[2].Rect, (TRect{5, 4, 15, 12}));
  EXPECT_EQ(t.Cells[2].Photo, 1);

  const std::string script = CellTableScript(t, 40, 12);
  EXPECT_NE(script.find("window.zorbelMosaic = {"), std::string::npos);
  EXPECT_NE(script.find("\"title\": \"beach \\\"2009\\\"\""), std::string::npos) << script;
  EXPECT_NE(script.find("\"width\": 40, \"height\": 12"), std::string::npos);
  EXPECT_NE(script.find("\"photos\": [\"c d.bmp\",\"b\\\\2.JPG\"]"), std::string::npos) << script;
  EXPECT_NE(script.find("\"cells\": [0,0,10,8,0,30,0,10,8,0,5,4,10,8,1]"), std::string::npos) << script;
}

TEST(WebMosaic, NamesBecomeSafeJsonStrings) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain.jpg", "\"plain.jpg\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there\n", "\"tab\\u0009here\\u000a\""},
      {"</script><b>&", "\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026\""},
      {"caf\xc3\xa9 \xe6\x97\xa5.jpg", "\"caf\xc3\xa9 \xe6\x97\xa5.jpg\""},  // UTF-8 kept
      {"bad\xff\xc3(.jpg", "\"bad\\ufffd\\ufffd(.jpg\""},                     // not UTF-8
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},                          // a surrogate
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json) << text;
}

// A 300 x 200 mosaic with one cell of one photo.
struct TSmallWeb {
  TBitmap32 canvas = TestMosaic(300, 200);
  TMosaicPicture picture = TMosaicPicture::FromCanvas(canvas);
  TCellTable table;
  TSmallWeb() {
    table.Photos = {"a.jpg"};
    table.Cells = {{TRect{0, 0, 24, 18}, 0}};
  }
};

TEST(WebMosaic, OnlyAFolderWithoutFilesOfTheUsersTakesAWebMosaic) {
  TempDir dir;
  TSmallWeb small;
  const TMosaicPicture& picture = small.picture;
  TCellTable& table = small.table;

  // A new folder: the page, the viewer, the table and the pyramid.
  const fs::path web = dir.path() / "web";
  ExportWebMosaic(picture, table, web, ZB_WEB_VIEWER_DIR, TExportSettings{});
  for (const char* f : {"index.html", "cells.js", "mosaic.dzi", "viewer/openseadragon.min.js",
                        "viewer/mosaic.js", "viewer/LICENSE-openseadragon.txt", "viewer/images/home_rest.png",
                        "mosaic_files/9/0_0.jpg", "mosaic_files/9/1_0.jpg", "mosaic_files/0/0_0.jpg"})
    EXPECT_TRUE(fs::is_regular_file(web / f)) << f;
  // 300 pixels wide: levels 0 (1 pixel) to 9 (the full size).
  EXPECT_FALSE(fs::exists(web / "mosaic_files/10"));
  const std::string dzi = FileText(web / "mosaic.dzi");
  EXPECT_NE(dzi.find("Width=\"300\""), std::string::npos) << dzi;
  EXPECT_NE(dzi.find("Height=\"200\""), std::string::npos);
  EXPECT_NE(dzi.find("TileSize=\"254\""), std::string::npos);
  EXPECT_NE(dzi.find("Overlap=\"1\""), std::string::npos);
  EXPECT_NE(FileText(web / "cells.js").find("\"cells\": [0,0,24,18,0]"), std::string::npos);
  const TRgbPicture tile = ReadBack(web / "mosaic_files/9/0_0.jpg");
  EXPECT_EQ(tile.Width, 255);  // 254 and the overlap on its right
  EXPECT_EQ(tile.Height, 200);

  // Written again over the earlier web mosaic: replaced.
  table.Photos = {"b.jpg"};
  ExportWebMosaic(picture, table, web, ZB_WEB_VIEWER_DIR, TExportSettings{});
  EXPECT_NE(FileText(web / "cells.js").find("\"b.jpg\""), std::string::npos);

  // An empty folder takes it; a folder with anything else is refused and
  // left as it was.
  fs::create_directory(dir.path() / "empty");
  ExportWebMosaic(picture, table, dir.path() / "empty", ZB_WEB_VIEWER_DIR, TExportSettings{});
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "empty/index.html"));
  fs::create_directory(dir.path() / "mine");
  std::ofstream(dir.path() / "mine/notes.txt") << "mine";
  try {
    ExportWebMosaic(picture, table, dir.path() / "mine", ZB_WEB_VIEWER_DIR, TExportSettings{});
    ADD_FAILURE() << "a folder with other files was written into";
  } catch (const ExportError& e) {
    EXPECT_NE(std::string(e.what()).find("holds other files (notes.txt)"), std::string::npos) << e.what();
  }
  EXPECT_EQ(FileText(dir.path() / "mine/notes.txt"), "mine");
  EXPECT_FALSE(fs::exists(dir.path() / "mine/index.html"));
  EXPECT_NE(WebFolderProblem(dir.path() / "mine/notes.txt"), "");
  EXPECT_EQ(WebFolderProblem(dir.path() / "missing"), "");

  // A missing viewer is told, and nothing is left behind.
  EXPECT_THROW(ExportWebMosaic(picture, table, dir.path() / "w2", dir.path() / "nothing", TExportSettings{}),
               ExportError);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 3);  // web, empty, mine
}

// A process id that is surely gone: a child that has ended.
pid_t DeadProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// The new mosaic takes the old one's place in one step, and what killed
// exports left beside their targets is cleared by the next export: their
// staging folders and temporary files (not those of a running export), and
// an earlier web mosaic moved aside goes back when its replacement never
// came.
TEST(WebMosaic, WhatKilledExportsLeftIsClearedOrPutBack) {
  TempDir dir;
  TSmallWeb small;
  const TMosaicPicture& picture = small.picture;
  TCellTable& table = small.table;
  const fs::path web = dir.path() / "web";
  ExportWebMosaic(picture, table, web, ZB_WEB_VIEWER_DIR, TExportSettings{});

  const std::string dead = std::to_string(DeadProcess()), alive = std::to_string(::getpid());
  const fs::path deadStaging = dir.path() / ("web.tmp-" + dead + "-0-17");
  fs::create_directories(deadStaging / "mosaic_files/9");
  std::ofstream(deadStaging / "mosaic_files/9/0_0.jpg") << "tile";
  const fs::path liveStaging = dir.path() / ("web.tmp-" + alive + "-3-4");
  fs::create_directory(liveStaging);
  const fs::path deadPicture = dir.path() / ("m.png.tmp-" + dead + "-1-2");
  std::ofstream(deadPicture) << "half a picture";
  std::ofstream(dir.path() / "web.tmp-notes") << "the user's";

  table.Photos = {"b.jpg"};
  ExportWebMosaic(picture, table, web, ZB_WEB_VIEWER_DIR, TExportSettings{});
  EXPECT_NE(FileText(web / "cells.js").find("\"b.jpg\""), std::string::npos);
  EXPECT_FALSE(fs::exists(deadStaging));
  EXPECT_TRUE(fs::exists(liveStaging));
  EXPECT_TRUE(fs::exists(dir.path() / "web.tmp-notes"));
  ExportPicture(picture, dir.path() / "m.png", TPictureFormat::Png, TExportSettings{});
  EXPECT_FALSE(fs::exists(deadPicture));
  fs::remove(liveStaging);

  // The earlier mosaic moved aside (where folders cannot be swapped) by an
  // export killed before the new one was in place: it goes back, even when
  // this export then fails.
  const fs::path aside = dir.path() / ("web.old-" + dead + "-5-6");
  fs::rename(web, aside);
  EXPECT_THROW(ExportWebMosaic(picture, table, web, dir.path() / "no viewer", TExportSettings{}), ExportError);
  EXPECT_NE(FileText(web / "cells.js").find("\"b.jpg\""), std::string::npos);
  EXPECT_FALSE(fs::exists(aside));

  // Nothing but the two mosaics and the user's file is left.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"m.png", "web", "web.tmp-notes"}));
}

// A web folder given as a link: the mosaic goes into the folder it points
// to, and the link stays; a link to nothing is refused. A folder holding
// only sub-folders of the user's is refused as one with files.
TEST(WebMosaic, ALinkedFolderIsWrittenWhereItPoints) {
  TempDir dir;
  TSmallWeb small;
  const TMosaicPicture& picture = small.picture;
  TCellTable& table = small.table;
  fs::create_directory(dir.path() / "real");
  fs::create_directory_symlink("real", dir.path() / "link");
  ExportWebMosaic(picture, table, dir.path() / "link", ZB_WEB_VIEWER_DIR, TExportSettings{});
  table.Photos = {"b.jpg"};
  ExportWebMosaic(picture, table, dir.path() / "link", ZB_WEB_VIEWER_DIR, TExportSettings{});
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
  EXPECT_NE(FileText(dir.path() / "real/cells.js").find("\"b.jpg\""), std::string::npos);

  fs::create_directory_symlink("nowhere", dir.path() / "dangling");
  try {
    ExportWebMosaic(picture, table, dir.path() / "dangling", ZB_WEB_VIEWER_DIR, TExportSettings{});
    ADD_FAILURE() << "a link to nothing was written";
  } catch (const ExportError& e) {
    EXPECT_EQ(std::string(e.what()), "The web folder " + (dir.path() / "dangling").string() +
                                         " is a link to no folder: choose a folder");
  }
  EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling"));

  fs::create_directories(dir.path() / "photos/albums/2024");
  std::ofstream(dir.path() / "photos/albums/2024/x.jpg") << "a photo";
  EXPECT_THROW(ExportWebMosaic(picture, table, dir.path() / "photos", ZB_WEB_VIEWER_DIR, TExportSettings{}),
               ExportError);
  EXPECT_EQ(FileText(dir.path() / "photos/albums/2024/x.jpg"), "a photo");
}

// --- The page in a real browser -------------------------------------------

std::string FindChromium() {
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"})
    if (::access(name, X_OK) == 0) return name;
  return {};
}

std::map<std::string, std::string> ReadResults(const fs::path& file) {
  std::map<std::string, std::string> r;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return r;
}

TEST(WebMosaicInBrowser, ShowsTheWholeMosaicAndNamesThePhotoUnderTheMouse) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (apt-get install chromium): the web mosaic is not tried in a browser";
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not installed: it drives the browser of this test";

  TempDir dir;
  // 1200 x 900 in cells of 24 x 18 pixels, each naming its own photo.
  const int width = 1200, height = 900;
  const TBitmap32 canvas = TestMosaic(width, height);
  TCellTable table;
  for (int y = 0; y < height; y += 18)
    for (int x = 0; x < width; x += 24) {
      table.Photos.push_back("photo_" + std::to_string(x / 24) + "_" + std::to_string(y / 18) + ".jpg");
      table.Cells.push_back({TRect{x, y, x + 24, y + 18}, int(table.Photos.size()) - 1});
    }
  const fs::path web = dir.path() / "web mosaic";  // a space in the path, as users have
  ExportWebMosaic(TMosaicPicture::FromCanvas(canvas), table, web, ZB_WEB_VIEWER_DIR, TExportSettings{});

  // The cell at column 20, row 30 (480, 540): its photo is photo_20_30.jpg.
  const fs::path results = dir.path() / "results.txt", shot = dir.path() / "fitted.png";
  const std::string command = std::string("python3 '") + ZB_BROWSER_CHECK + "' '" + chromium + "' '" +
                              web.string() + "' 480 540 24 18 '" + shot.string() + "' > '" +
                              results.string() + "' 2> '" + (dir.path() / "browser.log").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << FileText(dir.path() / "browser.log") << FileText(results);
  const auto r = ReadResults(results);

  // The viewer knows the full mosaic, and the page fetched nothing outside its folder.
  EXPECT_EQ(r.at("contentWidth"), "1200");
  EXPECT_EQ(r.at("contentHeight"), "900");
  EXPECT_EQ(r.at("outsideRequests"), "0") << r.at("firstOutside");
  EXPECT_NE(r.at("tileRequests"), "0");

  // Zoomed out the page asks to zoom in; zoomed in it names the photo and its place.
  EXPECT_EQ(r.at("labelFitted"), "Zoom in to see the name of each photo");
  EXPECT_EQ(r.at("labelZoomed").rfind("photo_20_30.jpg \xe2\x80\x94 at 480, 540 (24 \xc3\x97 18 pixels", 0), 0u)
      << r.at("labelZoomed");

  // The fitted view shows the mosaic at its scale: the screenshot's part
  // where the viewer put the mosaic against the mosaic scaled to that size.
  const int left = std::stoi(r.at("imageLeft")), top = std::stoi(r.at("imageTop"));
  const int right = std::stoi(r.at("imageRight")), bottom = std::stoi(r.at("imageBottom"));
  ASSERT_GT(right - left, 600);
  ASSERT_GT(bottom - top, 450);
  EnsureVips();
  VipsImage* screen = vips_image_new_from_file(shot.c_str(), nullptr);
  ASSERT_NE(screen, nullptr) << vips_error_buffer();
  // Two pixels in from each edge, away from the smoothing at the border.
  const int x0 = left + 2, y0 = top + 2, w = right - left - 4, h = bottom - top - 4;
  VipsImage* part = nullptr;
  ASSERT_EQ(vips_extract_area(screen, &part, x0, y0, w, h, nullptr), 0) << vips_error_buffer();
  const TRgbPicture shown = FromVips(part);
  g_object_unref(part);
  g_object_unref(screen);

  VipsImage* whole = nullptr;
  const TRgbPicture mosaic = RgbOf(canvas);
  VipsImage* memory = vips_image_new_from_memory(mosaic.Pixels.data(), mosaic.Pixels.size(), width,
                                                 height, 3, VIPS_FORMAT_UCHAR);
  const double sx = double(right - left) / width, sy = double(bottom - top) / height;
  ASSERT_EQ(vips_resize(memory, &whole, sx, "vscale", sy, nullptr), 0) << vips_error_buffer();
  VipsImage* expectedPart = nullptr;
  ASSERT_EQ(vips_extract_area(whole, &expectedPart, 2, 2, w, h, nullptr), 0) << vips_error_buffer();
  const TRgbPicture expected = FromVips(expectedPart);
  g_object_unref(expectedPart);
  g_object_unref(whole);
  g_object_unref(memory);

  // Not blank: the shown part varies as much as the mosaic does.
  double mean = 0, spread = 0;
  for (std::uint8_t v : shown.Pixels) mean += v;
  mean /= double(shown.Pixels.size());
  for (std::uint8_t v : shown.Pixels) spread += (v - mean) * (v - mean);
  spread = std::sqrt(spread / double(shown.Pixels.size()));
  EXPECT_GT(spread, 20) << "the screenshot is nearly one colour";
  EXPECT_GT(Psnr(shown, expected), 24) << "the screenshot does not show the mosaic at its scale";
}

}  // namespace
}  // namespace zb
