// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/mosaic_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include "export/export_target.h"
#include "export/vips_support.h"
#include "imaging/bmp_codec.h"
#include "imaging/image_files.h"
#include "render/compositing.h"

namespace fs = std::filesystem;

namespace zb {

namespace {

// B, G, R, A pixels (the 32-bit bitmap in memory, a 32-bit BMP row) to R, G, B.
void BgraToRgb(const std::uint8_t* bgra, int count, std::uint8_t* rgb) {
  for (int i = 0; i < count; ++i, bgra += 4, rgb += 3) {
    rgb[0] = bgra[2];
    rgb[1] = bgra[1];
    rgb[2] = bgra[0];
  }
}

// Reads straight from the canvas memory. ReadRow changes no state and cannot fail, so several
// threads may call it together and the error text is left unused.
class TCanvasSource final : public TMosaicPicture::TSource {
 public:
  // The size is copied here but the pixels are not, so the canvas must keep its size for as long
  // as this source is in use.
  explicit TCanvasSource(const TBitmap32& canvas) : canvas_(canvas) {
    Width = canvas.Width();
    Height = canvas.Height();
  }
  bool ReadRow(int y, int x, int count, std::uint8_t* rgb, std::string&) const override {
    BgraToRgb(reinterpret_cast<const std::uint8_t*>(canvas_.ScanLine(y) + x), count, rgb);
    return true;
  }

 private:
  const TBitmap32& canvas_;
};

// Puts a little-endian number together byte by byte, independent of the alignment of p and the
// byte order of the machine: 54, 0, 0, 0 gives 54.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// Page files open at once while a mosaic is read: a project of thousands
// of pages is read within a small, fixed number of open files, whatever the
// limit of the process. Every reader thread holds one at a time.
constexpr std::size_t kOpenPagesMost = 16;

// Opens a page file for reading; a named pipe under the name is not waited for.
int OpenPage(const fs::path& file) {
  int fd;
  while ((fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) < 0 && errno == EINTR) {
  }
  return fd;
}

// What stands under a page's name when it cannot be read as one: missing,
// something other than a file, or a file that cannot be opened (and why).
[[noreturn]] void PageOpenFailed(const fs::path& file, int err) {
  if (err == ENOENT)
    throw ExportError("Missing page file " + file.string() + ": render the project again");
  throw ExportError("Cannot open page file " + file.string() + ": " + std::strerror(err));
}

[[noreturn]] void NotAFile(const fs::path& file, mode_t mode) {
  const char* what = S_ISDIR(mode)    ? "a folder"
                     : S_ISFIFO(mode) ? "a named pipe"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "no regular file";
  throw ExportError("Page file " + file.string() + " is " + what + ": render the project again");
}

// One page file. A page in the plain 32-bit form (uncompressed B, G, R, A
// rows) is read from the file row by row, opened when rows are wanted
// (`TOpenPages`); any other BMP is decoded whole by the BMP reader.
class TPageFile {
 public:
  TPageFile(const fs::path& file, int width, int height) : file_(file) {
    const int fd = OpenPage(file);
    if (fd < 0) PageOpenFailed(file, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      PageOpenFailed(file, err);
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      NotAFile(file, st.st_mode);
    }
    std::uint8_t h[54] = {};
    const bool plain = ::pread(fd, h, sizeof h, 0) == ssize_t(sizeof h) && PlainLayout(h, st.st_size);
    ::close(fd);
    if (plain) {
      const std::int32_t w = std::int32_t(U32(h + 18)), ht = std::int32_t(U32(h + 22));
      if (w != width || (ht != height && ht != -height)) Wrong(width, height, w, ht < 0 ? -ht : ht);
      plain_ = true;
      topDown_ = ht < 0;
      offset_ = U32(h + 10);
      width_ = width;
      height_ = height;
      device_ = st.st_dev;
      inode_ = st.st_ino;
      size_ = st.st_size;
      return;
    }
    try {
      LoadPicture32(decoded_, file);
    } catch (const std::exception& e) {
      throw ExportError(std::string(e.what()) + ": render the project again");
    }
    if (decoded_.Width() != width || decoded_.Height() != height)
      Wrong(width, height, decoded_.Width(), decoded_.Height());
  }
  TPageFile(const TPageFile&) = delete;
  TPageFile& operator=(const TPageFile&) = delete;

  bool Plain() const { return plain_; }

  // The page file opened again for its rows: -1 with the reason in `error`
  // when it cannot be, or is no longer the file that was looked at.
  int Reopen(std::string& error) const {
    const int fd = OpenPage(file_);
    if (fd < 0) {
      error = "Cannot open page file " + file_.string() + ": " + std::strerror(errno);
      return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_dev != device_ || st.st_ino != inode_ || st.st_size != size_) {
      ::close(fd);
      error = "Page file " + file_.string() + " changed during the export: export again";
      return -1;
    }
    return fd;
  }

  // `count` pixels of page row y from column x, as R, G, B; `fd` is the
  // open page file of a plain page.
  bool ReadRow(int fd, int y, int x, int count, std::uint8_t* rgb, std::vector<std::uint8_t>& buffer,
               std::string& error) const {
    if (!plain_) {
      BgraToRgb(reinterpret_cast<const std::uint8_t*>(decoded_.ScanLine(y) + x), count, rgb);
      return true;
    }
    const int fileRow = topDown_ ? y : height_ - 1 - y;
    const off_t at = off_t(offset_) + (off_t(fileRow) * width_ + x) * 4;
    const std::size_t bytes = std::size_t(count) * 4;
    if (buffer.size() < bytes) buffer.resize(bytes);
    std::size_t done = 0;
    while (done < bytes) {
      const ssize_t n = ::pread(fd, buffer.data() + done, bytes - done, at + off_t(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = "Cannot read page file " + file_.string() +
                (n < 0 ? std::string(": ") + std::strerror(errno) : std::string(": it ended early"));
        return false;
      }
      done += std::size_t(n);
    }
    BgraToRgb(buffer.data(), count, rgb);
    return true;
  }

 private:
  // A BITMAPINFOHEADER (or a later version) of 32 bits a pixel, uncompressed,
  // whose rows all lie in the file.
  static bool PlainLayout(const std::uint8_t* h, off_t fileSize) {
    if (h[0] != 'B' || h[1] != 'M') return false;
    const std::uint32_t infoSize = U32(h + 14);
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
      return false;
    const std::int32_t w = std::int32_t(U32(h + 18)), ht = std::int32_t(U32(h + 22));
    const unsigned planes = h[26] | h[27] << 8, bits = h[28] | h[29] << 8;
    const std::uint32_t compression = U32(h + 30);
    if (planes != 1 || bits != 32 || w <= 0 || ht == 0 || ht == INT32_MIN) return false;
    // Bit fields and compressed forms are left to the BMP reader.
    if (compression != 0) return false;
    const std::uint64_t offset = U32(h + 10);
    const std::uint64_t rows = std::uint64_t(ht < 0 ? -std::int64_t(ht) : ht);
    return offset >= 14 + infoSize && offset + std::uint64_t(w) * rows * 4 <= std::uint64_t(fileSize);
  }
  [[noreturn]] void Wrong(int width, int height, int w, int h) {
    throw ExportError("Page file " + file_.string() + " is " + std::to_string(w) + " x " +
                      std::to_string(h) + " pixels, not the page size " + std::to_string(width) +
                      " x " + std::to_string(height) + ": render the project again");
  }

  fs::path file_;
  bool plain_ = false, topDown_ = false;
  std::uint32_t offset_ = 0;
  int width_ = 0, height_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  off_t size_ = 0;
  TBitmap32 decoded_;
};

// The open page files, at most kOpenPagesMost: the least recently used one
// that no reader holds is closed for a page that is wanted. A reader waits
// when every file is held.
class TOpenPages {
 public:
  ~TOpenPages() {
    for (const TEntry& e : open_) ::close(e.Fd);
  }
  // The open file of `page` (number `key`), held until Release.
  int Acquire(std::size_t key, const TPageFile& page, std::string& error) {
    std::unique_lock lock(mutex_);
    for (;;) {
      for (TEntry& e : open_)
        if (e.Key == key) {
          ++e.Holders;
          e.Used = ++clock_;
          return e.Fd;
        }
      if (open_.size() < kOpenPagesMost) break;
      auto idle = open_.end();
      for (auto it = open_.begin(); it != open_.end(); ++it)
        if (it->Holders == 0 && (idle == open_.end() || it->Used < idle->Used)) idle = it;
      if (idle != open_.end()) {
        ::close(idle->Fd);
        open_.erase(idle);
        break;
      }
      released_.wait(lock);
    }
    const int fd = page.Reopen(error);
    if (fd >= 0) open_.push_back({key, fd, 1, ++clock_});
    return fd;
  }
  void Release(std::size_t key) {
    {
      std::lock_guard lock(mutex_);
      for (TEntry& e : open_)
        if (e.Key == key) --e.Holders;
    }
    released_.notify_one();
  }

 private:
  struct TEntry {
    std::size_t Key;
    int Fd;
    int Holders;
    std::uint64_t Used;
  };
  std::mutex mutex_;
  std::condition_variable released_;
  std::vector<TEntry> open_;
  std::uint64_t clock_ = 0;
};

class TPagesSource final : public TMosaicPicture::TSource {
 public:
  explicit TPagesSource(const TzbProject07& project) : grid_(MosaicPageGrid(project)) {
    Width = project.MosaicWidth;
    Height = project.MosaicHeight;
    pages_.reserve(std::size_t(grid_.Columns) * std::size_t(grid_.Rows));
    for (int y = 0; y < grid_.Rows; ++y)
      for (int x = 0; x < grid_.Columns; ++x)
        pages_.push_back(std::make_unique<TPageFile>(PageFilePath(project, grid_, x, y), grid_.Width,
                                                     grid_.Height));
  }
  bool ReadRow(int y, int x, int count, std::uint8_t* rgb, std::string& error) const override {
    thread_local std::vector<std::uint8_t> buffer;
    const int row = y / grid_.Height, pageY = y % grid_.Height;
    while (count > 0) {
      const int column = x / grid_.Width, pageX = x % grid_.Width;
      const int n = std::min(count, grid_.Width - pageX);
      const std::size_t key = std::size_t(row) * std::size_t(grid_.Columns) + std::size_t(column);
      const TPageFile& page = *pages_[key];
      int fd = -1;
      if (page.Plain() && (fd = open_.Acquire(key, page, error)) < 0) return false;
      const bool read = page.ReadRow(fd, pageY, pageX, n, rgb, buffer, error);
      if (page.Plain()) open_.Release(key);
      if (!read) return false;
      rgb += std::size_t(n) * 3;
      x += n;
      count -= n;
    }
    return true;
  }

 private:
  TPageGrid grid_;
  std::vector<std::unique_ptr<TPageFile>> pages_;
  mutable TOpenPages open_;
};

std::string Lower(std::string s) {
  // The parameter is an unsigned char because tolower is undefined for negative values, which a
  // plain char may hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

}  // namespace

TMosaicPicture::TMosaicPicture(std::shared_ptr<const TSource> source) : source_(std::move(source)) {}
TMosaicPicture::TMosaicPicture(TMosaicPicture&&) noexcept = default;
TMosaicPicture& TMosaicPicture::operator=(TMosaicPicture&&) noexcept = default;
TMosaicPicture::~TMosaicPicture() = default;

// A picture that has been moved from has no source, so its size must not be asked for.
int TMosaicPicture::Width() const { return source_->Width; }
int TMosaicPicture::Height() const { return source_->Height; }

TMosaicPicture TMosaicPicture::FromCanvas(const TBitmap32& canvas) {
  if (canvas.Width() <= 0 || canvas.Height() <= 0)
    throw ExportError("There is no drawn mosaic to export yet");
  return TMosaicPicture(std::make_shared<TCanvasSource>(canvas));
}

TMosaicPicture TMosaicPicture::FromPages(const TzbProject07& project) {
  if (project.ProjectStage < 2 || project.MosaicWidth < 1 || project.MosaicHeight < 1)
    throw ExportError("The mosaic of " + project.Projectpath + " is not drawn yet: render it first");
  return TMosaicPicture(std::make_shared<TPagesSource>(project));
}

std::optional<TPictureFormat> PictureFormatFromName(const fs::path& file) {
  const std::string ext = Lower(file.extension().string());
  if (ext == ".png") return TPictureFormat::Png;
  if (ext == ".jpg" || ext == ".jpeg") return TPictureFormat::Jpeg;
  if (ext == ".tif" || ext == ".tiff") return TPictureFormat::Tiff;
  if (ext == ".bmp") return TPictureFormat::Bmp;
  return std::nullopt;
}

const char* PictureExtension(TPictureFormat format) {
  switch (format) {
    case TPictureFormat::Png: return ".png";
    case TPictureFormat::Jpeg: return ".jpg";
    case TPictureFormat::Tiff: return ".tif";
    case TPictureFormat::Bmp: break;
  }
  return ".bmp";
}

TPictureTarget ChoosePictureTarget(const fs::path& chosen, TPictureFormat filter) {
  if (const auto named = PictureFormatFromName(chosen)) return {*named, chosen};
  return {filter, fs::path(chosen.string() + PictureExtension(filter))};
}

TRect CellsArea(const TzbProject07& project) {
  const TRect whole{0, 0, project.MosaicWidth, project.MosaicHeight};
  TRect area{};
  for (const TZBLayer& layer : project.Layers) {
    if (!layer.Enabled) continue;
    for (const TLayerCell& cell : layer.Cells) {
      const TRect r{std::max(cell.Rect.Left, 0), std::max(cell.Rect.Top, 0),
                    std::min(cell.Rect.Right, whole.Right), std::min(cell.Rect.Bottom, whole.Bottom)};
      if (r.IsEmpty()) continue;
      area = area.IsEmpty() ? r
                            : TRect{std::min(area.Left, r.Left), std::min(area.Top, r.Top),
                                    std::max(area.Right, r.Right), std::max(area.Bottom, r.Bottom)};
    }
  }
  return area.IsEmpty() ? whole : area;
}

void ExportPicture(const TMosaicPicture& picture, const fs::path& file, TPictureFormat format,
                   const TExportSettings& settings, TProgress& progress) {
  if (format == TPictureFormat::Bmp) throw ExportError("BMP pictures are written by the BMP writer");
  CheckPictureTarget(file);
  RemoveDeadExportLeftovers(file);
  VipsImage* image = NewMosaicImage(picture, settings.Ppi);
  const TRect& a = settings.Area;
  if (!a.IsEmpty() && (a.Left < 0 || a.Top < 0 || a.Right > picture.Width() || a.Bottom > picture.Height())) {
    g_object_unref(image);
    throw ExportError("The part to export lies outside the mosaic");
  }
  if (!a.IsEmpty() && (a.Left > 0 || a.Top > 0 || a.Right < picture.Width() || a.Bottom < picture.Height())) {
    VipsImage* part = nullptr;
    const int failed = vips_extract_area(image, &part, a.Left, a.Top, a.Width(), a.Height(), nullptr);
    g_object_unref(image);
    if (failed) throw ExportError("Cannot cut the mosaic picture: " + std::string(vips_error_buffer()));
    image = part;
  }
  // The pixels are sRGB, as the embedded profile says; EXIF readers that do
  // not read profiles look at this tag ("Uncalibrated" otherwise).
  if (format == TPictureFormat::Jpeg) vips_image_set_string(image, "exif-ifd2-ColorSpace", "1");
  const int outWidth = vips_image_get_width(image), outHeight = vips_image_get_height(image);
  const fs::path temp = TemporaryBeside(file);
  const std::string name = temp.string();
  const int quality = std::clamp(settings.JpegQuality, 1, 100);
  const std::uint64_t bytes = std::uint64_t(outWidth) * std::uint64_t(outHeight) * 3;
  auto save = [&]() -> int {
    switch (format) {
      case TPictureFormat::Png:
        return vips_pngsave(image, name.c_str(), "compression", 6, "profile", "srgb", nullptr);
      case TPictureFormat::Jpeg:
        // Optimised Huffman tables would hold the whole picture's
        // coefficients in memory for about 9 % less file.
        return vips_jpegsave(image, name.c_str(), "Q", quality, "profile", "srgb", "optimize_coding",
                             FALSE, nullptr);
      case TPictureFormat::Tiff: {
        const bool jpeg = settings.TiffCompression == TTiffCompression::Jpeg;
        return vips_tiffsave(image, name.c_str(), "tile", TRUE, "tile_width", 256, "tile_height", 256,
                             "compression",
                             jpeg ? VIPS_FOREIGN_TIFF_COMPRESSION_JPEG : VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE,
                             "predictor",
                             jpeg ? VIPS_FOREIGN_TIFF_PREDICTOR_NONE : VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL,
                             "Q", quality, "bigtiff", bytes >= kBigTiffBytes ? TRUE : FALSE, "resunit",
                             VIPS_FOREIGN_TIFF_RESUNIT_INCH, "profile", "srgb", nullptr);
      }
      case TPictureFormat::Bmp: break;
    }
    return -1;
  };
  try {
    RunVipsSave(image, save, "Cannot write file " + file.string(), progress);
  } catch (...) {
    g_object_unref(image);
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
  g_object_unref(image);
  CommitFile(temp, file);
}

}  // namespace zb
