// SPDX-License-Identifier: GPL-3.0-or-later
// Export of a drawn mosaic from its page files: the time of each export and
// the peak memory of the process.
//
// Cases:
//   a2     3506 x 2475 (A2 at 150 PPI) in one page, 45114 cells of 16 x 12:
//          JPEG, then the web mosaic (its cell table built first), then PNG
//          and TIFF
//   large  30000 x 20000 in 4 x 4 pages of 7500 x 5000: TIFF, then the web
//          mosaic; the pages (2.4 GB) are written row by row by the
//          benchmark itself, never held in memory
//
//   bench_export [a2|large] [folder]
//
// The web mosaic drawn in more detail (--web-detail N), one N per process:
//
//   bench_export detail a2|a1|large N [folder]
//
// draws the same mosaic anew from 1000 photographs of the corpus
// (/work/corpus/p1000, or the folder in ZB_BENCH_PHOTOS; made there when
// missing), cells of 16 x 12
// each showing one of them, over a main image that is one of them: first the
// whole web mosaic with that deepest level (the page files give the download
// as in zorbel-cli), then the drawing alone (every row of the deepest level,
// N times the mosaic's size).
//
// The folder (default: a new one under the system's temporary folder) keeps
// the page files between runs. Run one case per process: the peak memory is
// the process's (page cache does not count).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_photos.h"
#include "export/mosaic_export.h"
#include "export/vips_support.h"
#include "export/web_mosaic.h"
#include "imaging/image_files.h"
#include "render/compositing.h"

namespace fs = std::filesystem;
using namespace zb;

namespace {

double PeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// A mosaic-like picture: cells of 16 x 12 with soft detail, so the encoders
// see about what a real mosaic gives them.
void PixelRow(int y, int x0, int count, std::uint8_t* bgra) {
  for (int i = 0; i < count; ++i, bgra += 4) {
    const int x = x0 + i, cx = x / 16, cy = y / 12;
    const unsigned h = unsigned(cx) * 2654435761u ^ unsigned(cy) * 40503u;
    bgra[0] = std::uint8_t((h >> 3) % 200 + (x * 7 + y * 3) % 40);
    bgra[1] = std::uint8_t((h >> 11) % 200 + (x * 3 + y * 5) % 40);
    bgra[2] = std::uint8_t((h >> 19) % 200 + (x ^ y) % 40);
    bgra[3] = 255;
  }
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Writes the page files of `project` as the renderer does (32-bit BMP,
// bottom-up), one row at a time, unless they exist already.
void WritePages(const TzbProject07& project) {
  const TPageGrid g = MosaicPageGrid(project);
  std::vector<std::uint8_t> row(std::size_t(g.Width) * 4);
  for (int px = 0; px < g.Columns; ++px)
    for (int py = 0; py < g.Rows; ++py) {
      const fs::path file = PageFilePath(project, g, px, py);
      const std::uint64_t size = 54 + std::uint64_t(g.Width) * g.Height * 4;
      std::error_code ec;
      if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) == size) continue;
      std::uint8_t h[54] = {'B', 'M'};
      Put32(h + 2, std::uint32_t(size));
      Put32(h + 10, 54);
      Put32(h + 14, 40);
      Put32(h + 18, std::uint32_t(g.Width));
      Put32(h + 22, std::uint32_t(g.Height));
      h[26] = 1;
      h[28] = 32;
      Put32(h + 34, std::uint32_t(std::uint64_t(g.Width) * g.Height * 4));
      std::ofstream out(file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(h), sizeof h);
      for (int r = g.Height - 1; r >= 0; --r) {
        PixelRow(py * g.Height + r, px * g.Width, g.Width, row.data());
        out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
      }
      if (!out) throw std::runtime_error("Cannot write " + file.string());
      std::printf("wrote %s\n", file.c_str());
    }
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Wall time, processor time of all threads, and the peak memory so far.
template <typename F>
void Timed(const char* what, F&& work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = CpuSeconds();
  work();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-30s wall %7.2f s  cpu %7.2f s  peak %7.1f MiB\n", what, s, CpuSeconds() - cpu, PeakMiB());
  std::fflush(stdout);
}

std::uintmax_t FolderBytes(const fs::path& folder) {
  std::uintmax_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) total += e.file_size();
  return total;
}

// The cells of a mosaic of `p`'s size: 16 x 12, each showing one of the
// photos with a small colour shift, some mirrored.
void LayOutCells(TzbProject07& p, int photoCount) {
  p.CellWidth = 16;
  p.CellHeight = 12;
  p.CropCellImage = 1;
  for (int i = 0; i < 256; ++i) p.AlphaCurve[std::size_t(i)] = std::min(i, 96);
  TZBLayer& l = p.Layer(1);
  l.Enabled = 1;
  l.Cells.reserve(std::size_t(p.MosaicWidth / 16) * std::size_t(p.MosaicHeight / 12));
  std::uint32_t h = 1;
  for (int y = 0; y + 12 <= p.MosaicHeight; y += 12)
    for (int x = 0; x + 16 <= p.MosaicWidth; x += 16) {
      TLayerCell c;
      c.Rect = TRect{x, y, x + 16, y + 12};
      h = h * 1664525u + 1013904223u;
      c.PhotoIndex = int((h >> 8) % std::uint32_t(photoCount));
      c.ShiftR = int((h >> 3) % 41) - 20;
      c.ShiftG = int((h >> 11) % 41) - 20;
      c.ShiftB = int((h >> 19) % 41) - 20;
      c.FlipH = (h >> 27) & 1;
      c.Placed = 1;
      l.Cells.push_back(c);
    }
  l.CellCount = int(l.Cells.size());
}

int Detail(const std::string& which, int detail, const fs::path& folder) {
  const fs::path viewer = WebViewerFolder(fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin");
  const char* env = std::getenv("ZB_BENCH_PHOTOS");
  const std::vector<std::string> photos = zb::bench::PhotoFolder(env ? env : "/work/corpus/p1000", 1000);
  // A2 and A1 at 150 PPI in one page; 30 000 x 20 000 in 4 x 4 pages. Laid
  // out anew for each drawing, which takes it over as zorbel-cli does (the
  // cells of the large case take 1.4 GB).
  const auto project = [&] {
    TzbProject07 p;
    p.Projectpath = folder.string();
    p.ProjectStage = 2;
    p.Ppi = 150;
    p.MosaicWidth = which == "a2" ? 3506 : which == "a1" ? 4967 : 30000;
    p.MosaicHeight = which == "a2" ? 2475 : which == "a1" ? 3508 : 20000;
    if (which == "large") p.PageWidth = 7500, p.PageHeight = 5000;
    LayOutCells(p, int(photos.size()));
    return p;
  };
  TzbProject07 p = project();
  WritePages(p);
  TBitmap32 mainImage;
  LoadImageFile32(mainImage, photos[0]);
  std::printf("%s at detail %d: %d x %d drawn %d x %d, %d cells of %zu photos; peak %.1f MiB\n", which.c_str(),
              detail, p.MosaicWidth, p.MosaicHeight, p.MosaicWidth * detail, p.MosaicHeight * detail,
              p.Layer(1).CellCount, photos.size(), PeakMiB());

  const fs::path out = folder / "out";
  fs::remove_all(out);
  fs::create_directories(out);
  TExportSettings settings;
  settings.Ppi = p.Ppi;
  {
    const TMosaicPicture picture = TMosaicPicture::FromPages(p);
    const TCellTable table = BuildCellTable(p, photos);
    const TMosaicPicture deepest = TMosaicPicture::Drawn(std::move(p), mainImage, photos, detail);
    Timed(("web mosaic at detail " + std::to_string(detail)).c_str(),
          [&] { ExportWebMosaic(picture, table, out / "web", viewer, settings, NoProgress(), &deepest); });
    std::printf("  web folder %.1f MiB\n", FolderBytes(out / "web") / 1048576.0);
    fs::remove_all(out);
  }
  // The drawing alone after the export, so the export's peak is its own
  // (BENCH_WEB_ONLY=1 leaves it out: on the large case it takes minutes).
  if (!std::getenv("BENCH_WEB_ONLY")) {
    const TMosaicPicture drawn = TMosaicPicture::Drawn(project(), mainImage, photos, detail);
    const TMosaicPicture::TSource& source = TMosaicPictureAccess::Source(drawn);
    std::vector<std::uint8_t> row(std::size_t(source.Width) * 3);
    std::uint64_t sum = 0;
    std::string error;
    Timed(("drawing at detail " + std::to_string(detail)).c_str(), [&] {
      for (int y = 0; y < source.Height; ++y) {
        if (!source.ReadRow(y, 0, source.Width, row.data(), error)) throw std::runtime_error(error);
        sum += row[std::size_t(y) % row.size()];
      }
    });
    std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(sum));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "a2";
  if (which == "detail") {
    const std::string size = argc > 2 ? argv[2] : "a2";
    const int detail = argc > 3 ? std::atoi(argv[3]) : 1;
    if ((size != "a2" && size != "a1" && size != "large") || detail < 1 || detail > kMaxWebDetail) {
      std::fprintf(stderr, "usage: bench_export detail a2|a1|large N [folder]\n");
      return 2;
    }
    const fs::path folder =
        argc > 4 ? fs::path(argv[4]) : fs::temp_directory_path() / ("zb_bench_export_" + size);
    fs::create_directories(folder);
    return Detail(size, detail, folder);
  }
  if (which != "a2" && which != "large") {
    std::fprintf(stderr, "usage: bench_export [a2|large] [folder]\n       bench_export detail a2|a1|large N [folder]\n");
    return 2;
  }
  const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("zb_bench_export_" + which);
  fs::create_directories(folder);
  const fs::path viewer = WebViewerFolder(fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin");

  TzbProject07 p;
  p.Projectpath = folder.string();
  p.ProjectStage = 2;
  p.Ppi = 150;
  if (which == "a2") {
    p.MosaicWidth = 3506;
    p.MosaicHeight = 2475;
  } else {
    p.MosaicWidth = 30000;
    p.MosaicHeight = 20000;
    p.PageWidth = 7500;
    p.PageHeight = 5000;
  }
  WritePages(p);
  std::printf("%s: %d x %d in %d page(s), peak after writing the pages %.1f MiB\n", which.c_str(),
              p.MosaicWidth, p.MosaicHeight, MosaicPageGrid(p).Columns * MosaicPageGrid(p).Rows, PeakMiB());

  const TMosaicPicture picture = TMosaicPicture::FromPages(p);
  TExportSettings settings;
  settings.Ppi = p.Ppi;
  const fs::path out = folder / "out";
  fs::remove_all(out);
  fs::create_directories(out);

  if (which == "a2") {
    Timed("JPEG (quality 92)", [&] { ExportPicture(picture, out / "m.jpg", TPictureFormat::Jpeg, settings); });
    TCellTable table;
    Timed("web mosaic with 45114 cells", [&] {
      for (int y = 0; y + 12 <= p.MosaicHeight; y += 12)
        for (int x = 0; x + 16 <= p.MosaicWidth; x += 16) {
          table.Photos.push_back("photo_" + std::to_string(table.Photos.size() % 1000) + ".jpg");
          table.Cells.push_back({TRect{x, y, x + 16, y + 12}, int(table.Cells.size() % 1000)});
        }
      table.Photos.resize(1000);
      ExportWebMosaic(picture, table, out / "web", viewer, settings);
    });
    std::printf("  %zu cells, web folder %.1f MiB\n", table.Cells.size(), FolderBytes(out / "web") / 1048576.0);
    Timed("PNG", [&] { ExportPicture(picture, out / "m.png", TPictureFormat::Png, settings); });
    Timed("TIFF (deflate)", [&] { ExportPicture(picture, out / "m.tif", TPictureFormat::Tiff, settings); });
  } else {
    Timed("TIFF (deflate, tiled)", [&] { ExportPicture(picture, out / "m.tif", TPictureFormat::Tiff, settings); });
    std::printf("  TIFF %.1f MiB\n", fs::file_size(out / "m.tif") / 1048576.0);
    Timed("web mosaic", [&] { ExportWebMosaic(picture, TCellTable{}, out / "web", viewer, settings); });
    std::printf("  web folder %.1f MiB\n", FolderBytes(out / "web") / 1048576.0);
  }
  for (const auto& e : fs::directory_iterator(out))
    if (e.is_regular_file()) std::printf("  %s %.1f MiB\n", e.path().filename().c_str(), e.file_size() / 1048576.0);
  return 0;
}
