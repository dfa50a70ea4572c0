// SPDX-License-Identifier: GPL-3.0-or-later
// "zorbel-cli export --web DIR --web-detail N": the pyramid's deepest level
// drawn N times the mosaic's size. A rendered project of textured photos is
// exported once at detail 1 and once at detail 4; the deepest level is
// pieced together from its tiles and held against the mosaic (its look) and
// against the photos (their detail), and both pages are opened in a browser.
// The drawing itself at detail 1, in small bands, is held to the pages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "export/export_test_support.h"
#include "export/vips_support.h"
#include "export/web_mosaic.h"
#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "model/mask_catalogue.h"
#include "model/project_files.h"
#include "render/render_job.h"
#include "temp_dir.h"

namespace zb {
namespace {

namespace fs = std::filesystem;
using zb::testing::FindChromium;
using zb::testing::FromVips;
using zb::testing::Psnr;
using zb::testing::ReadBack;
using zb::testing::ReadResults;
using zb::testing::ReadText;
using zb::testing::RgbOf;
using zb::testing::TRgbPicture;
using zb::testing::RunCli;
using zb::testing::TempDir;

constexpr int kPhotoW = 160, kPhotoH = 120, kCellW = 24, kCellH = 18;

const std::uint8_t* At(const TRgbPicture& p, int x, int y) {
  return p.Pixels.data() + (std::size_t(y) * std::size_t(p.Width) + std::size_t(x)) * 3;
}
double Grey(const TRgbPicture& p, int x, int y) {
  const std::uint8_t* c = At(p, x, y);
  return (c[0] + c[1] + c[2]) / 3.0;
}

// A page file, read by our own BMP reader.
TRgbPicture PageFile(const fs::path& file) {
  TBitmap32 page;
  LoadImageFile32(page, file);
  return RgbOf(page);
}

// `picture` resized to w x h (Lanczos).
TRgbPicture Resized(const TRgbPicture& picture, int w, int h) {
  VipsImage* memory = vips_image_new_from_memory(picture.Pixels.data(), picture.Pixels.size(), picture.Width,
                                                 picture.Height, 3, VIPS_FORMAT_UCHAR);
  VipsImage* out = nullptr;
  vips_resize(memory, &out, double(w) / picture.Width, "vscale", double(h) / picture.Height, nullptr);
  g_object_unref(memory);
  TRgbPicture resized = FromVips(out);
  g_object_unref(out);
  return resized;
}

TRgbPicture Part(const TRgbPicture& picture, int x0, int y0, int w, int h) {
  TRgbPicture out;
  out.Width = w;
  out.Height = h;
  out.Pixels.resize(std::size_t(w) * std::size_t(h) * 3);
  for (int y = 0; y < h; ++y) std::copy_n(At(picture, x0, y0 + y), w * 3, out.Pixels.data() + std::size_t(y) * w * 3);
  return out;
}

// The deepest level of the pyramid in `site`, pieced together from its tiles.
TRgbPicture DeepestLevel(const fs::path& site, int width, int height) {
  int level = 0;
  while ((1 << level) < std::max(width, height)) ++level;
  const int tile = kWebTileSize;
  TRgbPicture out;
  out.Width = width;
  out.Height = height;
  out.Pixels.resize(std::size_t(width) * std::size_t(height) * 3);
  for (int r = 0; r * tile < height; ++r)
    for (int c = 0; c * tile < width; ++c) {
      const TRgbPicture t = ReadBack(site / "mosaic_files" / std::to_string(level) /
                                     (std::to_string(c) + "_" + std::to_string(r) + ".jpg"));
      const int ox = c > 0 ? 1 : 0, oy = r > 0 ? 1 : 0;
      const int w = std::min(tile, width - c * tile), h = std::min(tile, height - r * tile);
      for (int y = 0; y < h; ++y)
        std::copy_n(At(t, ox, oy + y), w * 3, out.Pixels.data() + (std::size_t(r * tile + y) * width + c * tile) * 3);
    }
  return out;
}

// The numbers of a flat JSON list "name": [ ... ] in cells.js.
std::vector<int> NumberList(const std::string& script, const std::string& name) {
  std::vector<int> out;
  std::size_t i = script.find("\"" + name + "\": [");
  if (i == std::string::npos) return out;
  i = script.find('[', i) + 1;
  const std::size_t end = script.find(']', i);
  while (i < end) {
    std::size_t used = 0;
    out.push_back(std::stoi(script.substr(i, end - i), &used));
    i = script.find_first_of(",]", i + used) + 1;
  }
  return out;
}

std::vector<std::string> PhotoNames(const std::string& script) {
  std::vector<std::string> out;
  std::size_t i = script.find("\"photos\": [") + 11;
  const std::size_t end = script.find(']', i);
  while ((i = script.find('"', i)) < end) {
    const std::size_t close = script.find('"', i + 1);
    out.push_back(script.substr(i + 1, close - i - 1));
    i = close + 1;
  }
  return out;
}

// The detail of a picture: each grey pixel minus the mean of its 3 x 3
// neighbourhood, inside a margin of one pixel.
std::vector<double> HighPass(const TRgbPicture& p) {
  std::vector<double> out;
  for (int y = 1; y + 1 < p.Height; ++y)
    for (int x = 1; x + 1 < p.Width; ++x) {
      double mean = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) mean += Grey(p, x + dx, y + dy);
      out.push_back(Grey(p, x, y) - mean / 9);
    }
  return out;
}

double Energy(const std::vector<double>& v) {
  double e = 0;
  for (double x : v) e += x * x;
  return std::sqrt(e / double(v.size()));
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) ab += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Photos of soft colours with a texture of 4 x 4 pixel blocks: detail that
// a cell of 24 x 18 cannot hold but one of 96 x 72 can.
void WriteTexturedPhotos(const fs::path& dir, int count) {
  fs::create_directories(dir);
  std::mt19937 random(7);
  for (int i = 0; i < count; ++i) {
    TBitmap32 photo(kPhotoW, kPhotoH);
    const int r = 60 + (i * 53) % 140, g = 60 + (i * 97) % 140, b = 60 + (i * 31) % 140;
    std::vector<int> blocks(std::size_t(kPhotoW / 4) * (kPhotoH / 4));
    for (int& v : blocks) v = int(random() % 121) - 60;
    for (int y = 0; y < kPhotoH; ++y)
      for (int x = 0; x < kPhotoW; ++x) {
        const int v = blocks[std::size_t(y / 4) * (kPhotoW / 4) + x / 4];
        photo.SetPixel(x, y, Color32(std::clamp(r + v, 0, 255), std::clamp(g + v, 0, 255), std::clamp(b + v, 0, 255)));
      }
    SaveJpeg(photo, dir / ("photo" + std::to_string(i) + ".jpg"), 97);
  }
}

class CliWebDetail : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    const fs::path root = dir_->path();
    WriteTexturedPhotos(root / "photos", 16);
    TBitmap32 main(160, 120);
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) main.SetPixel(x, y, Color32(60 + x, 60 + y, 180 - x / 2));
    SaveJpeg(main, root / "main.jpg", 95);
    fs::create_directories(root / "projects");
    // A4 at 72 PPI: 792 x 594 in cells of 24 x 18.
    const auto create = RunCli(*dir_, {"create", "--mode", "advanced", "--projects", (root / "projects").string(),
                                       "--photos", (root / "photos").string(), "--paper", "A4", "--ppi", "72",
                                       "--cell", "24x18", (root / "main.jpg").string()});
    ASSERT_EQ(create.Exit, 0) << create.Err;
    project_ = fs::path(create.Out.substr(0, create.Out.find('\n'))).parent_path();
    const auto render = RunCli(*dir_, {"render", project_.string(), "--seed", "1", "--no-cache"});
    ASSERT_EQ(render.Exit, 0) << render.Err;
    for (int n : {1, 4}) {
      const auto web = RunCli(*dir_, {"export", project_.string(), "--web", Site(n).string(), "--web-detail",
                                      std::to_string(n)});
      ASSERT_EQ(web.Exit, 0) << web.Err;
    }
    ready_ = true;
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static fs::path Site(int detail) { return dir_->path() / ("site" + std::to_string(detail)); }

  static std::unique_ptr<TempDir> dir_;
  static fs::path project_;
  static bool ready_;  // the project rendered and exported (a failed set-up fails every test)
};
std::unique_ptr<TempDir> CliWebDetail::dir_;
fs::path CliWebDetail::project_;
bool CliWebDetail::ready_ = false;

TEST_F(CliWebDetail, TheDeepestLevelIsTheMosaicFourTimesLargerWithEachPhotosDetail) {
  ASSERT_TRUE(ready_) << "the project was not rendered and exported";
  const std::string script = ReadText(Site(4) / "cells.js");
  EXPECT_NE(script.find("\"width\": 792, \"height\": 594"), std::string::npos);
  EXPECT_NE(script.find("\"detail\": 4, \"ppi\": 72"), std::string::npos);
  EXPECT_EQ(script.find((dir_->path() / "photos").string()), std::string::npos) << "folders are not told";
  const std::vector<int> cells = NumberList(script, "cells");
  const std::vector<std::string> photos = PhotoNames(script);
  ASSERT_GT(cells.size(), 5u * 500);

  const TRgbPicture mosaic = PageFile(project_ / "output.bmp");
  const TRgbPicture deep = DeepestLevel(Site(4), 4 * 792, 4 * 594);
  // The download is the mosaic itself.
  const TRgbPicture download = ReadBack(Site(4) / "mosaic.jpg");
  EXPECT_EQ(download.Width, 792);
  EXPECT_EQ(download.Height, 594);
  EXPECT_GT(Psnr(download, mosaic), 35);

  // Every cell, reduced to the mosaic's size, has the mosaic's colour.
  int worst = 0;
  std::string where;
  std::vector<double> sharpDetail, sharpBlown, matched;
  for (std::size_t i = 0; i + 4 < cells.size(); i += 5) {
    const int x0 = cells[i], y0 = cells[i + 1], w = cells[i + 2], h = cells[i + 3];
    if (x0 < 0 || y0 < 0 || x0 + w > 792 || y0 + h > 594) continue;
    for (int c = 0; c < 3; ++c) {
      double a = 0, b = 0;
      for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) a += At(mosaic, x, y)[c];
      for (int y = 4 * y0; y < 4 * (y0 + h); ++y)
        for (int x = 4 * x0; x < 4 * (x0 + w); ++x) b += At(deep, x, y)[c];
      const int d = int(std::lround(std::abs(a / (w * h) - b / (16.0 * w * h))));
      if (d > worst) worst = d, where = std::to_string(x0) + ", " + std::to_string(y0);
    }

    // Its detail is the photo's, reduced to four times the cell; the mosaic's
    // cell blown up four times has lost it.
    const std::vector<double> shown = HighPass(Part(deep, 4 * x0, 4 * y0, 4 * w, 4 * h));
    const std::vector<double> photo =
        HighPass(Resized(ReadBack(dir_->path() / "photos" / photos.at(std::size_t(cells[i + 4]))), 4 * w, 4 * h));
    const std::vector<double> blown = HighPass(Resized(Part(mosaic, x0, y0, w, h), 4 * w, 4 * h));
    matched.push_back(Correlation(shown, photo));
    sharpDetail.push_back(Energy(shown) / Energy(photo));
    sharpBlown.push_back(Energy(blown) / Energy(photo));
  }
  EXPECT_LE(worst, 5) << "the cell at " << where << " differs from the mosaic";
  EXPECT_GT(Median(matched), 0.8);
  EXPECT_GT(*std::min_element(matched.begin(), matched.end()), 0.5);
  EXPECT_GT(Median(sharpDetail), 0.4);
  EXPECT_LT(Median(sharpBlown), 0.3);
}

// At detail 1 the drawing is the page drawing itself, in bands of one cell
// row: round cells of a second layer half a cell off cross every band's
// edge, with their border frame, mirroring and blend with the main image.
TEST(CliWebDetailDrawing, AtDetailOneTheBandsAreThePageDrawing) {
  TempDir dir;
  WriteTexturedPhotos(dir.path() / "photos", 12);
  TBitmap32 main(160, 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) main.SetPixel(x, y, Color32(200 - x, 60 + y, 90 + x / 2));
  SaveJpeg(main, dir.path() / "main.jpg", 95);
  fs::create_directories(dir.path() / "projects");
  const auto create =
      RunCli(dir, {"create", "--mode", "advanced", "--projects", (dir.path() / "projects").string(), "--photos",
                   (dir.path() / "photos").string(), "--paper", "A4", "--ppi", "72", "--cell", "24x18", "--mask", "2",
                   "--pattern", "2", "--border", "4", "--hflip", (dir.path() / "main.jpg").string()});
  ASSERT_EQ(create.Exit, 0) << create.Err;
  const fs::path file = create.Out.substr(0, create.Out.find('\n'));
  ASSERT_EQ(RunCli(dir, {"render", file.string(), "--seed", "3", "--no-cache"}).Exit, 0);

  TzbProject07 project;
  std::vector<std::string> photos;
  ASSERT_TRUE(LoadProjectFiles(project, file, photos));
  TBitmap32 mainImage;
  PrepareDrawing(project, mainImage);
  ASSERT_TRUE(LoadLayers(project, TMaskCatalogue(fs::path(ZB_CLI_PROGRAM).parent_path() / "masks"), mainImage,
                         NoProgress()));
  ASSERT_TRUE(project.Layer(2).Enabled && !project.Layer(2).Cells.empty()) << "no second layer";
  const int width = project.MosaicWidth, height = project.MosaicHeight;
  const TMosaicPicture drawn =
      TMosaicPicture::Drawn(project, mainImage, photos, 1, std::int64_t(width) * 4 * project.CellHeight);
  const auto& source = zb::TMosaicPictureAccess::Source(drawn);
  ASSERT_EQ(source.Width, width);
  ASSERT_EQ(source.Height, height);

  const TRgbPicture pages = PageFile(fs::path(project.Projectpath) / "output.bmp");
  std::vector<std::uint8_t> row(std::size_t(width) * 3);
  std::string error;
  int wrong = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < height; ++y) {
    ASSERT_TRUE(source.ReadRow(y, 0, width, row.data(), error)) << error;
    for (int x = 0; x < width; ++x)
      if (!std::equal(row.begin() + 3 * x, row.begin() + 3 * x + 3, At(pages, x, y)) && wrong++ == 0)
        firstX = x, firstY = y;
  }
  EXPECT_EQ(wrong, 0) << "first at " << firstX << ", " << firstY;
}

// --- The pages in a real browser -------------------------------------------

// The mean size of the grey Laplacian inside a rectangle of a screenshot.
double Sharpness(const TRgbPicture& shot, int left, int top, int right, int bottom) {
  double sum = 0;
  int n = 0;
  for (int y = std::max(top, 1); y < std::min(bottom, shot.Height - 1); ++y)
    for (int x = std::max(left, 1); x < std::min(right, shot.Width - 1); ++x, ++n)
      sum += std::abs(4 * Grey(shot, x, y) - Grey(shot, x - 1, y) - Grey(shot, x + 1, y) - Grey(shot, x, y - 1) -
                      Grey(shot, x, y + 1));
  return n ? sum / n : 0;
}

TEST_F(CliWebDetail, AtFullZoomAPhotoIsSharperThanTheMosaicsPixelsAndTheDownloadWorks) {
  ASSERT_TRUE(ready_) << "the project was not rendered and exported";
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (apt-get install chromium): the pages are not tried";
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not installed: it drives the browser of this test";

  // A cell in the middle of the mosaic.
  const std::vector<int> cells = NumberList(ReadText(Site(4) / "cells.js"), "cells");
  std::size_t cell = 0;
  for (std::size_t i = 0; i + 4 < cells.size(); i += 5)
    if (cells[i] >= 384 && cells[i + 1] >= 288) {
      cell = i;
      break;
    }
  const int cx = cells[cell], cy = cells[cell + 1];
  std::map<int, double> sharpness;
  for (int n : {1, 4}) {
    const fs::path results = dir_->path() / ("results" + std::to_string(n) + ".txt");
    const fs::path fitted = dir_->path() / ("fitted" + std::to_string(n) + ".png");
    const fs::path full = dir_->path() / ("full" + std::to_string(n) + ".png");
    const std::string command =
        std::string("python3 '") + ZB_BROWSER_CHECK + "' '" + chromium + "' '" + Site(n).string() + "' " +
        std::to_string(cx) + " " + std::to_string(cy) + " " + std::to_string(kCellW) + " " + std::to_string(kCellH) +
        " '" + fitted.string() + "' '" + full.string() + "' > '" + results.string() + "' 2> '" +
        (dir_->path() / "browser.log").string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << ReadText(dir_->path() / "browser.log") << ReadText(results);
    const auto r = ReadResults(results);
    SCOPED_TRACE("detail " + std::to_string(n));

    // The same page at any detail: the mosaic's size, the names in its
    // pixels, the print size, nothing fetched from outside the folder.
    EXPECT_EQ(r.at("contentWidth"), "792");
    EXPECT_EQ(r.at("outsideRequests"), "0") << r.at("firstOutside");
    EXPECT_NE(r.at("labelZoomed").find(".jpg \xe2\x80\x94 at " + std::to_string(cx) + ", " + std::to_string(cy) +
                                       " (24 \xc3\x97 18 pixels of 792 \xc3\x97 594)"),
              std::string::npos)
        << r.at("labelZoomed");
    EXPECT_NE(r.at("about").find("prints 27.9 \xc3\x97 21.0 cm (11.0 \xc3\x97 8.3 in) at 72 PPI"), std::string::npos)
        << r.at("about");
    EXPECT_NE(r.at("about").find(" photos in "), std::string::npos) << r.at("about");

    // The download link names the JPEG beside the page, which loads from file://.
    EXPECT_EQ(r.at("downloadHref"), "file://" + (Site(n) / "mosaic.jpg").string());
    EXPECT_EQ(r.at("downloadLoads"), "792x594");
    EXPECT_EQ(r.at("downloadText").rfind("Download the mosaic (JPEG, ", 0), 0u) << r.at("downloadText");

    // The keys zoom out and in, the home button fits the mosaic again.
    EXPECT_LT(std::stod(r.at("keyZoomOut")), 0.99);
    EXPECT_GT(std::stod(r.at("keyZoomIn")), 1.01);
    EXPECT_NEAR(std::stod(r.at("homeButton")), 1.0, 0.01);

    // Full zoom: a mosaic pixel is 4 screen pixels at either detail.
    const int left = std::stoi(r.at("zoomLeft")), top = std::stoi(r.at("zoomTop"));
    const int right = std::stoi(r.at("zoomRight")), bottom = std::stoi(r.at("zoomBottom"));
    EXPECT_NEAR(right - left, 4 * kCellW, 2);
    EXPECT_NEAR(bottom - top, 4 * kCellH, 2);
    sharpness[n] = Sharpness(ReadBack(full), left + 3, top + 3, right - 3, bottom - 3);
  }
  EXPECT_GT(sharpness[4], 4 * sharpness[1]) << "detail 4: " << sharpness[4] << ", detail 1: " << sharpness[1];
}

}  // namespace
}  // namespace zb
