// SPDX-License-Identifier: GPL-3.0-or-later
// The mosaic written as PNG, JPEG and TIFF and read back, its resolution and
// colour profile, the page files put together into one picture, and the
// choice of format from the save dialog's answer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <fstream>
#include <iterator>
#include <string>

#include "export/export_target.h"
#include "export/mosaic_export.h"
#include "export_test_support.h"
#include "imaging/bmp_codec.h"
#include "imaging/image_files.h"
#include "render/compositing.h"
#include "temp_dir.h"

namespace zb {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using namespace zb::testing;

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t BigEndian(const std::string& s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(s[at + std::size_t(i)]);
  return v;
}

// The resolution as the file itself states it, read without libvips: PNG's
// pHYs chunk (pixels per metre), JPEG's Exif resolution (dots per inch).
void ExpectStatedResolution(const fs::path& file, TPictureFormat format, int ppi) {
  const std::string bytes = FileBytes(file);
  if (format == TPictureFormat::Png) {
    const std::size_t at = bytes.find("pHYs");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(BigEndian(bytes, at + 4, 4), std::uint32_t(PixelsPerMetre(ppi)));
    EXPECT_EQ(BigEndian(bytes, at + 8, 4), std::uint32_t(PixelsPerMetre(ppi)));
    EXPECT_EQ(bytes[at + 12], 1);  // metres
  } else if (format == TPictureFormat::Jpeg) {
    // The Exif block: a little-endian TIFF header, then IFD0 with the
    // resolution unit (0x128, 2 = inch) and XResolution (0x11a, a fraction).
    const std::size_t exif = bytes.find(std::string("Exif\0\0II*\0", 10));
    ASSERT_NE(exif, std::string::npos);
    const std::size_t tiff = exif + 6;
    const auto le = [&](std::size_t at, int n) {
      std::uint32_t v = 0;
      for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
      return v;
    };
    const std::size_t ifd = tiff + le(tiff + 4, 4);
    double stated = 0;
    int unit = 0;
    for (std::uint32_t i = 0, n = le(ifd, 2); i < n; ++i) {
      const std::size_t entry = ifd + 2 + 12 * i;
      if (le(entry, 2) == 0x11a) {
        const std::size_t at = tiff + le(entry + 8, 4);
        stated = double(le(at, 4)) / double(le(at + 4, 4));
      }
      if (le(entry, 2) == 0x128) unit = int(le(entry + 8, 2));
    }
    EXPECT_EQ(unit, 2);
    EXPECT_NEAR(stated, ppi, 0.01);
    // The Exif sub-IFD (0x8769) says sRGB in ColorSpace (0xa001 = 1), as
    // the embedded profile does, not "Uncalibrated" (0xffff).
    int colorSpace = -1;
    for (std::uint32_t i = 0, n = le(ifd, 2); i < n; ++i) {
      const std::size_t entry = ifd + 2 + 12 * i;
      if (le(entry, 2) != 0x8769) continue;
      const std::size_t sub = tiff + le(entry + 8, 4);
      for (std::uint32_t j = 0, m = le(sub, 2); j < m; ++j)
        if (le(sub + 2 + 12 * j, 2) == 0xa001) colorSpace = int(le(sub + 2 + 12 * j + 8, 2));
    }
    EXPECT_EQ(colorSpace, 1);
  }
}

TEST(MosaicExport, EachFormatReadsBackAsTheDrawnPixelsWithItsResolution) {
  TempDir dir;
  const TBitmap32 canvas = TestMosaic(331, 217);
  const TRgbPicture drawn = RgbOf(canvas);
  const TMosaicPicture picture = TMosaicPicture::FromCanvas(canvas);
  struct TCase {
    const char* Name;
    TPictureFormat Format;
    TTiffCompression Compression;
    double MinPsnr;  // infinity: equal
  };
  const TCase cases[] = {
      {"m.png", TPictureFormat::Png, TTiffCompression::Deflate, INFINITY},
      {"m.tif", TPictureFormat::Tiff, TTiffCompression::Deflate, INFINITY},
      {"m-jpeg.tiff", TPictureFormat::Tiff, TTiffCompression::Jpeg, 36},
      {"m.jpg", TPictureFormat::Jpeg, TTiffCompression::Deflate, 36},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExportSettings settings;
    settings.Ppi = 150;
    settings.TiffCompression = c.Compression;
    const fs::path file = dir.path() / c.Name;
    ExportPicture(picture, file, c.Format, settings);
    const TRgbPicture back = ReadBack(file);
    ASSERT_EQ(back.Width, 331);
    ASSERT_EQ(back.Height, 217);
    if (std::isinf(c.MinPsnr))
      EXPECT_TRUE(back.Pixels == drawn.Pixels);
    else
      EXPECT_GE(Psnr(back, drawn), c.MinPsnr);
    EXPECT_EQ(std::lround(back.XRes * 25.4), 150);
    EXPECT_EQ(std::lround(back.YRes * 25.4), 150);
    EXPECT_TRUE(back.HasIcc);
    ExpectStatedResolution(file, c.Format, 150);
  }
  // Nothing but the pictures is left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 4);

  // A lower JPEG quality gives a smaller file; the default is 92.
  TExportSettings low;
  low.JpegQuality = 40;
  ExportPicture(picture, dir.path() / "low.jpg", TPictureFormat::Jpeg, low);
  EXPECT_LT(fs::file_size(dir.path() / "low.jpg"), fs::file_size(dir.path() / "m.jpg"));
  EXPECT_EQ(TExportSettings{}.JpegQuality, 92);
}

// Trimmed: the cells' area only, where the cells leave strips at the right
// and bottom; the pixels are those of the area, the resolution is kept.
TEST(MosaicExport, TheCellsAreaIsCutOutWithItsResolution) {
  TzbProject07 project;
  project.MosaicWidth = 331;
  project.MosaicHeight = 217;
  EXPECT_EQ(CellsArea(project), (TRect{0, 0, 331, 217}));  // no cells: all of it
  const auto cell = [](int l, int t, int r, int b) {
    TLayerCell c;
    c.Rect = {l, t, r, b};
    return c;
  };
  project.Layer(1).Enabled = 1;
  project.Layer(1).Cells = {cell(0, 0, 160, 100), cell(160, 100, 320, 210)};
  project.Layer(2).Enabled = 0;  // a disabled layer does not count
  project.Layer(2).Cells = {cell(0, 0, 331, 217)};
  project.Layer(3).Enabled = 1;  // a cell past the edge counts within the mosaic
  project.Layer(3).Cells = {cell(300, 0, 400, 20)};
  EXPECT_EQ(CellsArea(project), (TRect{0, 0, 331, 210}));
  project.Layer(3).Enabled = 0;
  const TRect area = CellsArea(project);
  EXPECT_EQ(area, (TRect{0, 0, 320, 210}));

  TempDir dir;
  const TBitmap32 canvas = TestMosaic(331, 217);
  const TRgbPicture drawn = RgbOf(canvas);
  TExportSettings settings;
  settings.Ppi = 150;
  settings.Area = {3, 2, 320, 210};
  for (const auto& [name, format] : {std::pair{"t.png", TPictureFormat::Png}, {"t.jpg", TPictureFormat::Jpeg}}) {
    SCOPED_TRACE(name);
    const fs::path file = dir.path() / name;
    ExportPicture(TMosaicPicture::FromCanvas(canvas), file, format, settings);
    const TRgbPicture back = ReadBack(file);
    ASSERT_EQ(back.Width, 317);
    ASSERT_EQ(back.Height, 208);
    EXPECT_EQ(std::lround(back.XRes * 25.4), 150);
    ExpectStatedResolution(file, format, 150);
    if (format != TPictureFormat::Png) continue;
    for (int y = 0; y < back.Height; ++y)
      for (int x = 0; x < back.Width; ++x)
        for (int b = 0; b < 3; ++b)
          ASSERT_EQ(back.Pixels[std::size_t((y * back.Width + x) * 3 + b)],
                    drawn.Pixels[std::size_t(((y + 2) * drawn.Width + x + 3) * 3 + b)]) << x << "," << y;
  }
  settings.Area = {0, 0, 332, 217};
  EXPECT_THROW(ExportPicture(TMosaicPicture::FromCanvas(canvas), dir.path() / "x.png", TPictureFormat::Png, settings),
               ExportError);
}

TEST(MosaicExport, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const TBitmap32 canvas = TestMosaic(40, 30);
  const fs::path file = dir.path() / "keep.png";
  {
    std::ofstream(file) << "old";
  }
  // A folder that does not exist: the write fails before the target changes.
  EXPECT_THROW(ExportPicture(TMosaicPicture::FromCanvas(canvas), dir.path() / "no" / "x.png",
                             TPictureFormat::Png, TExportSettings{}),
               ExportError);
  EXPECT_EQ(FileBytes(file), "old");
  ExportPicture(TMosaicPicture::FromCanvas(canvas), file, TPictureFormat::Png, TExportSettings{});
  EXPECT_EQ(ReadBack(file).Pixels, RgbOf(canvas).Pixels);
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
  TBitmap32 empty;
  EXPECT_THROW(TMosaicPicture::FromCanvas(empty), ExportError);
}

std::string ExportMessage(const TMosaicPicture& picture, const fs::path& file) {
  try {
    ExportPicture(picture, file, TPictureFormat::Png, TExportSettings{});
  } catch (const ExportError& e) {
    return e.what();
  }
  return "";
}

// What stands under the target's name: a folder, a named pipe or a
// read-only file is refused with its reason and left as it was; a file that
// may be written is replaced and keeps its permissions.
TEST(MosaicExport, TheTargetIsRefusedForWhatItIs) {
  TempDir dir;
  const TBitmap32 canvas = TestMosaic(40, 30);
  const TMosaicPicture picture = TMosaicPicture::FromCanvas(canvas);
  fs::create_directory(dir.path() / "folder.png");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.png").c_str(), 0600), 0);
  std::ofstream(dir.path() / "kept.png") << "old";
  fs::permissions(dir.path() / "kept.png", fs::perms::owner_read | fs::perms::group_read);
  std::ofstream(dir.path() / "mine.png") << "old";
  fs::permissions(dir.path() / "mine.png", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::pair<const char*, const char*> cases[] = {
      {"folder.png", "it is a folder"},
      {"pipe.png", "it is not a regular file"},
      {"kept.png", "the file is read-only"},
      {"mine.png", nullptr},
  };
  for (const auto& [name, why] : cases) {
    const fs::path file = dir.path() / name;
    const std::string text = ExportMessage(picture, file);
    if (why)
      EXPECT_EQ(text, "Cannot write file " + file.string() + ": " + why);
    else
      EXPECT_EQ(text, "");
  }
  EXPECT_EQ(FileBytes(dir.path() / "kept.png"), "old");
  EXPECT_EQ(fs::status(dir.path() / "kept.png").permissions(), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_TRUE(ReadBack(dir.path() / "mine.png").Pixels == RgbOf(canvas).Pixels);
  EXPECT_EQ(fs::status(dir.path() / "mine.png").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

// A disk that fills during the save: one line that names the reason, the
// old file kept, no temporary file left. The limit of the file size stands
// in for the full disk; libvips' chain of lines for a full disk is told as
// its reason too.
TEST(MosaicExport, AWriteThatFailsIsToldInOneLine) {
  TempDir dir;
  TBitmap32 noise(300, 200);
  std::uint32_t r = 12345;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      r = r * 1103515245 + 12345;
      noise.SetPixel(x, y, Color32(r >> 24, r >> 16, r >> 8));
    }
  const fs::path file = dir.path() / "m.png";
  std::ofstream(file) << "old";
  std::string text;
  {
    rlimit saved{}, low{};
    getrlimit(RLIMIT_FSIZE, &saved);
    low = saved;
    low.rlim_cur = 16384;
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    text = ExportMessage(TMosaicPicture::FromCanvas(noise), file);
    setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
  }
  EXPECT_EQ(text, "Cannot write file " + file.string() + ": " + std::strerror(EFBIG));
  EXPECT_EQ(FileBytes(file), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  const std::pair<std::string, std::string> chains[] = {
      {"unix error: Unknown error -1\ndzsave: No space left on device\ndzsave: No space left on device\n",
       std::strerror(ENOSPC)},
      {"vips__file_write: write failed\nunix error: File too large\n", std::strerror(EFBIG)},
      {"pngsave: libpng read error\npngsave: something else\n", "pngsave: libpng read error"},
      {"", ""},
  };
  for (const auto& [chain, line] : chains) EXPECT_EQ(OneLineVipsError(chain), line) << chain;
}

// A 24-bit bottom-up BMP, or a 32-bit top-down one: page forms this system
// does not write but the page reader must still take.
void SaveOtherBmp(const TBitmap32& b, const fs::path& file, int bits) {
  const int w = b.Width(), h = b.Height();
  const int rowBytes = bits == 24 ? (w * 3 + 3) / 4 * 4 : w * 4;
  std::string data(54 + std::size_t(rowBytes) * h, '\0');
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + std::size_t(i)] = char(v >> (8 * i));
  };
  data[0] = 'B';
  data[1] = 'M';
  put(2, std::uint32_t(data.size()));
  put(10, 54);
  put(14, 40);
  put(18, std::uint32_t(w));
  put(22, bits == 24 ? std::uint32_t(h) : std::uint32_t(-h));  // 32 bits: top-down
  data[26] = 1;
  data[28] = char(bits);
  for (int y = 0; y < h; ++y) {
    const int fileRow = bits == 24 ? h - 1 - y : y;
    for (int x = 0; x < w; ++x) {
      const TColor32 c = b.Pixel(x, y);
      char* p = &data[54 + std::size_t(fileRow) * rowBytes + std::size_t(x) * (bits / 8)];
      p[0] = char(c);
      p[1] = char(c >> 8);
      p[2] = char(c >> 16);
      if (bits == 32) p[3] = char(0x55);  // alpha is not part of the picture
    }
  }
  std::ofstream(file, std::ios::binary) << data;
}

struct TPagedProject {
  TzbProject07 Project;
  TBitmap32 Mosaic;  // what the pages show, joined and cut to the mosaic
};

// A drawn 250 x 170 mosaic in 2 x 2 pages of 128 x 96; the parts of the last
// pages beyond the mosaic are magenta. Page (0, 1) is a top-down 32-bit BMP
// and page (1, 1) a 24-bit one; the others are the page files the renderer
// writes.
TPagedProject WritePagedProject(const fs::path& folder) {
  TPagedProject p;
  p.Project.Projectpath = folder.string();
  p.Project.MosaicWidth = 250;
  p.Project.MosaicHeight = 170;
  p.Project.PageWidth = 128;
  p.Project.PageHeight = 96;
  p.Project.ProjectStage = 2;
  p.Project.Ppi = 100;
  p.Mosaic = TestMosaic(250, 170);
  const TPageGrid grid = MosaicPageGrid(p.Project);
  EXPECT_EQ(grid.Columns, 2);
  EXPECT_EQ(grid.Rows, 2);
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) {
      TBitmap32 page(128, 96);
      for (int py = 0; py < 96; ++py)
        for (int px = 0; px < 128; ++px) {
          const int mx = x * 128 + px, my = y * 96 + py;
          page.SetPixel(px, py, mx < 250 && my < 170 ? TestMosaicPixel(mx, my) : Color32(255, 0, 255));
        }
      const fs::path file = PageFilePath(p.Project, grid, x, y);
      if (x == 0 && y == 1)
        SaveOtherBmp(page, file, 32);
      else if (x == 1 && y == 1)
        SaveOtherBmp(page, file, 24);
      else
        SaveBitmap32(page, file);
    }
  return p;
}

TEST(MosaicExport, PagesAreJoinedIntoOnePictureCutToTheMosaic) {
  TempDir dir;
  const TPagedProject p = WritePagedProject(dir.path());
  const TMosaicPicture picture = TMosaicPicture::FromPages(p.Project);
  EXPECT_EQ(picture.Width(), 250);
  EXPECT_EQ(picture.Height(), 170);
  const TRgbPicture expected = RgbOf(p.Mosaic);
  for (const TPictureFormat format : {TPictureFormat::Png, TPictureFormat::Tiff}) {
    const fs::path file = dir.path() / (std::string("joined") + PictureExtension(format));
    TExportSettings settings;
    settings.Ppi = p.Project.Ppi;
    ExportPicture(picture, file, format, settings);
    const TRgbPicture back = ReadBack(file);
    ASSERT_EQ(back.Width, 250);
    ASSERT_EQ(back.Height, 170);
    EXPECT_TRUE(back.Pixels == expected.Pixels) << file;
    EXPECT_EQ(std::lround(back.XRes * 25.4), 100);
  }
  // The one-page project: output.bmp as it is.
  TzbProject07 single = p.Project;
  single.PageWidth = single.PageHeight = 0;
  SaveBitmap32(p.Mosaic, dir.path() / "output.bmp");
  ExportPicture(TMosaicPicture::FromPages(single), dir.path() / "single.png", TPictureFormat::Png,
                TExportSettings{});
  EXPECT_TRUE(ReadBack(dir.path() / "single.png").Pixels == expected.Pixels);
}

TEST(MosaicExport, AMosaicThatIsNotDrawnOrWhosePagesAreWrongIsRefused) {
  TempDir dir;
  TPagedProject p = WritePagedProject(dir.path());
  const TPageGrid grid = MosaicPageGrid(p.Project);
  const auto message = [&](const TzbProject07& project) -> std::string {
    try {
      TMosaicPicture::FromPages(project);
    } catch (const ExportError& e) {
      return e.what();
    }
    return "";
  };
  TzbProject07 undrawn = p.Project;
  undrawn.ProjectStage = 1;
  EXPECT_NE(message(undrawn).find("not drawn yet"), std::string::npos) << message(undrawn);

  // A page of another size (the page size changed since the render).
  const fs::path page10 = PageFilePath(p.Project, grid, 1, 0);
  SaveBitmap32(TestMosaic(100, 96), page10);
  EXPECT_NE(message(p.Project).find(page10.string() + " is 100 x 96 pixels, not the page size 128 x 96"),
            std::string::npos)
      << message(p.Project);
  fs::remove(page10);
  EXPECT_NE(message(p.Project).find("Missing page file " + page10.string()), std::string::npos)
      << message(p.Project);
  // A page that is not a picture at all.
  std::ofstream(page10) << "not a bitmap";
  EXPECT_NE(message(p.Project).find(page10.string()), std::string::npos);
}

// A drawn project of columns x rows pages of the plain form the renderer
// writes, the mosaic a little smaller than the pages (the rest magenta).
TzbProject07 WritePlainPages(const fs::path& folder, int columns, int rows, int pageWidth, int pageHeight) {
  TzbProject07 project;
  project.Projectpath = folder.string();
  project.MosaicWidth = columns * pageWidth - 7;
  project.MosaicHeight = rows * pageHeight - 5;
  project.PageWidth = pageWidth;
  project.PageHeight = pageHeight;
  project.ProjectStage = 2;
  const TPageGrid grid = MosaicPageGrid(project);
  EXPECT_EQ(grid.Columns, columns);
  EXPECT_EQ(grid.Rows, rows);
  for (int x = 0; x < grid.Columns; ++x)
    for (int y = 0; y < grid.Rows; ++y) {
      TBitmap32 page(pageWidth, pageHeight, Color32(255, 0, 255));
      for (int py = 0; py < pageHeight; ++py)
        for (int px = 0; px < pageWidth; ++px)
          if (x * pageWidth + px < project.MosaicWidth && y * pageHeight + py < project.MosaicHeight)
            page.SetPixel(px, py, TestMosaicPixel(x * pageWidth + px, y * pageHeight + py));
      SaveBitmap32(page, PageFilePath(project, grid, x, y));
    }
  return project;
}

// Grids of pages that are not square join as well: every pixel in its place.
TEST(MosaicExport, GridsOfMoreColumnsOrMoreRowsJoin) {
  for (const auto& [columns, rows] : {std::pair{3, 2}, std::pair{2, 3}}) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    TempDir dir;
    const TzbProject07 project = WritePlainPages(dir.path(), columns, rows, 40, 30);
    const fs::path out = dir.path() / "joined.png";
    ExportPicture(TMosaicPicture::FromPages(project), out, TPictureFormat::Png, TExportSettings{});
    EXPECT_TRUE(ReadBack(out).Pixels == RgbOf(TestMosaic(project.MosaicWidth, project.MosaicHeight)).Pixels);
  }
}

// A project of more pages than the process may open files: the export
// reads them within a few open files. Under a limit of 64 open files a
// mosaic of 12 x 12 pages is exported whole, and a page that cannot be
// opened is told as what it is.
TEST(MosaicExport, ManyPagesAreReadWithinAFewOpenFiles) {
  TempDir dir;
  const TzbProject07 project = WritePlainPages(dir.path(), 12, 12, 20, 16);
  const TPageGrid grid = MosaicPageGrid(project);

  struct TLimit {  // the soft limit of open files, set back at the end
    rlimit saved{};
    explicit TLimit(rlim_t most) {
      getrlimit(RLIMIT_NOFILE, &saved);
      rlimit low = saved;
      low.rlim_cur = most;
      EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    }
    ~TLimit() { setrlimit(RLIMIT_NOFILE, &saved); }
  };
  const fs::path out = dir.path() / "many.png";
  {
    TLimit limit(64);
    ExportPicture(TMosaicPicture::FromPages(project), out, TPictureFormat::Png, TExportSettings{});
  }
  EXPECT_TRUE(ReadBack(out).Pixels == RgbOf(TestMosaic(project.MosaicWidth, project.MosaicHeight)).Pixels);

  // The failure is kept and read only after the files are closed again:
  // UBSan's check of an object's type opens a pipe, which fails while every
  // file the process may open is taken.
  const auto failure = [&](const TzbProject07& p) -> std::exception_ptr {
    try {
      TMosaicPicture::FromPages(p);
    } catch (const ExportError&) {
      return std::current_exception();
    }
    return nullptr;
  };
  const auto textOf = [](const std::exception_ptr& e) -> std::string {
    try {
      if (e) std::rethrow_exception(e);
    } catch (const ExportError& error) {
      return error.what();
    }
    return "";
  };
  const auto message = [&](const TzbProject07& p) { return textOf(failure(p)); };
  const fs::path page = PageFilePath(project, grid, 3, 2);
  {  // every file the process may open is open already
    TLimit limit(64);
    std::vector<int> held;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
    const std::exception_ptr error = failure(project);
    for (int fd : held) ::close(fd);
    const std::string text = textOf(error);
    EXPECT_EQ(text, "Cannot open page file " + PageFilePath(project, grid, 0, 0).string() + ": " +
                        std::strerror(EMFILE));
  }
  fs::remove(page);
  ASSERT_EQ(::mkfifo(page.c_str(), 0600), 0);
  EXPECT_EQ(message(project), "Page file " + page.string() + " is a named pipe: render the project again");
  fs::remove(page);
  EXPECT_EQ(message(project), "Missing page file " + page.string() + ": render the project again");
}

TEST(MosaicExport, TheSavedNameAndFilterChooseTheFormat) {
  using F = TPictureFormat;
  struct TCase {
    const char* Chosen;
    F Filter;
    F Format;
    const char* File;
  };
  const TCase cases[] = {
      {"/p/a.png", F::Bmp, F::Png, "/p/a.png"},      // the extension wins over the filter
      {"/p/a.JPEG", F::Png, F::Jpeg, "/p/a.JPEG"},
      {"/p/a.tiff", F::Bmp, F::Tiff, "/p/a.tiff"},
      {"/p/a.Bmp", F::Jpeg, F::Bmp, "/p/a.Bmp"},
      {"/p/mosaic", F::Bmp, F::Bmp, "/p/mosaic.bmp"},  // every format adds its extension
      {"/p/mosaic", F::Png, F::Png, "/p/mosaic.png"},
      {"/p/mosaic.v2", F::Jpeg, F::Jpeg, "/p/mosaic.v2.jpg"},
      {"/p/mosaic", F::Tiff, F::Tiff, "/p/mosaic.tif"},
  };
  for (const TCase& c : cases) {
    const TPictureTarget t = ChoosePictureTarget(c.Chosen, c.Filter);
    EXPECT_EQ(t.Format, c.Format) << c.Chosen;
    EXPECT_EQ(t.File, fs::path(c.File)) << c.Chosen;
  }
}

}  // namespace
}  // namespace zb
