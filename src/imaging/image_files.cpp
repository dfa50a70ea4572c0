// SPDX-License-Identifier: GPL-3.0-or-later
// All file access of the picture layer; the codecs themselves work on bytes
// in memory.
#include "image_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bmp_codec.h"
#include "foundation/file_io.h"
#include "jpeg_codec.h"
#include "vips_codec.h"

namespace zb {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void FailFile(const std::filesystem::path& path, const std::string& why) {
  throw ImageFileError(path.string() + ": " + why);
}

[[noreturn]] void FailErrno(const std::filesystem::path& path, const char* what, int err) {
  FailFile(path, std::string(what) + " (" + std::strerror(err) + ")");
}

// No file by that name: also a name too long to be one, or a loop of links.
bool IsMissing(int err) { return err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG || err == ELOOP; }

// Opens for reading; null when the file does not exist or is a folder (no
// picture file by that name), ImageFileError when it exists but cannot be
// opened or is no plain file (a named pipe, a device).
// `size` receives the file size. Opened without blocking, so that a named
// pipe among the pictures cannot hang the caller.
FilePtr OpenForReading(const std::filesystem::path& path, std::uint64_t& size,
                       std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max()) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    if (IsMissing(err)) return nullptr;
    FailErrno(path, "cannot open file", err);
  }
  FilePtr f(::fdopen(fd, "rb"));
  if (!f) {
    const int err = errno;
    ::close(fd);
    FailErrno(path, "cannot open file", err);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) FailErrno(path, "cannot open file", errno);
  if (S_ISDIR(st.st_mode)) return nullptr;
  if (!S_ISREG(st.st_mode)) FailFile(path, "cannot read file (not a regular file)");
  size = std::uint64_t(st.st_size);
  if (size > maxBytes)
    FailFile(path, "file too large (" + std::to_string(size) + " bytes, more than " +
                       std::to_string(maxBytes) + ")");
  return f;
}

// The whole file; false when it does not exist.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                   std::uint64_t maxBytes = kMaxPictureFileBytes) {
  std::uint64_t size = 0;
  FilePtr f = OpenForReading(path, size, maxBytes);
  if (!f) return false;
  bytes.resize(std::size_t(size));
  if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
    FailErrno(path, "cannot read file", std::ferror(f.get()) ? errno : EIO);
  return true;
}

// A picture file replaced safely (temporary file, flush, rename); a failure
// names the file and leaves the old one.
void WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  try {
    TSafeFileWriter out(path);
    out.Write(bytes.data(), bytes.size());
    out.Commit();
  } catch (const std::runtime_error& e) {
    throw ImageFileError(e.what());
  }
}

// How many first bytes tell a type: the ftyp box of HEIC and AVIF lists its
// brands after 16 bytes.
constexpr std::size_t kHeadBytes = 64;

ImageFileType TypeOf(std::size_t size, std::span<const std::uint8_t> head, const std::uint8_t last[2]) {
  const std::uint8_t* first = head.data();
  if (size >= 2 && first[0] == 'B' && first[1] == 'M') return iftBmp;
  // Start and end markers; anything after the end marker disqualifies.
  if (size >= 4 && first[0] == 0xFF && first[1] == 0xD8 && last[0] == 0xFF && last[1] == 0xD9)
    return iftJpeg;
  return VipsTypeOf(head);
}

ImageFileType TypeOf(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return iftOther;
  return TypeOf(bytes.size(), bytes.first(std::min(bytes.size(), kHeadBytes)),
                bytes.data() + bytes.size() - 2);
}

// How a JPEG is to be reduced: 1/scale, or as far as minSide allows.
struct Reduction {
  int scale = 1;
  int minSide = 0;
  int maxScale = 8;
};

// Returns the reduction used (1 for a BMP, or when nothing was loaded).
template <class Bitmap>
int DecodeBytesByContent(Bitmap& bitmap, std::span<const std::uint8_t> bytes,
                         const std::string& name, Reduction reduction) {
  switch (TypeOf(bytes)) {
    case iftJpeg:
      if constexpr (std::is_same_v<Bitmap, TBitmap32>) {
        if (reduction.minSide > 0) return DecodeJpegAtLeast(bytes, bitmap, reduction.minSide, name, reduction.maxScale);
      }
      DecodeJpeg(bytes, bitmap, reduction.scale, name);
      return reduction.scale;
    case iftBmp:
      if constexpr (std::is_same_v<Bitmap, TBitmap32>) {
        DecodeBmp(bytes, bitmap, name, kJpegMaxOutputPixels);
      } else {
        TBitmap32 decoded;
        DecodeBmp(bytes, decoded, name, kJpegMaxOutputPixels);
        AssignTo24(decoded, bitmap);
      }
      break;
    case iftPng:
    case iftWebp:
    case iftTiff:
    case iftHeic:
    case iftAvif:
      if constexpr (std::is_same_v<Bitmap, TBitmap32>) {
        return DecodeVips(bytes, bitmap, name, reduction.scale, reduction.minSide, reduction.maxScale);
      } else {
        TBitmap32 decoded;
        DecodeVips(bytes, decoded, name);
        AssignTo24(decoded, bitmap);
      }
      break;
    case iftOther:
      break;
  }
  return 1;
}

template <class Bitmap>
int DecodeByContent(Bitmap& bitmap, const std::filesystem::path& path, Reduction reduction) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return 1;
  return DecodeBytesByContent(bitmap, bytes, path.string(), reduction);
}

std::string LowerExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return ext;
}

template <class Bitmap, class Encode>
void SaveEncoded(const Bitmap& bitmap, const std::filesystem::path& path, Encode encode) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = encode(bitmap);
  } catch (const ImageFileError& e) {
    FailFile(path, e.what());
  }
  WriteWholeFile(path, bytes);
}

}  // namespace

const char* ImageFileTypeName(ImageFileType type) {
  switch (type) {
    case iftJpeg: return "JPEG";
    case iftBmp: return "BMP";
    case iftPng: return "PNG";
    case iftWebp: return "WebP";
    case iftTiff: return "TIFF";
    case iftHeic: return "HEIC";
    case iftAvif: return "AVIF";
    case iftOther: break;
  }
  return "";
}

const std::vector<std::string>& VipsPictureExtensions() {
  static const std::vector<std::string> extensions = {".PNG",  ".WEBP", ".TIF", ".TIFF",
                                                      ".HEIC", ".HEIF", ".AVIF"};
  return extensions;
}

bool IsVipsPictureExtension(std::string_view upperExtension) {
  const auto& all = VipsPictureExtensions();
  return std::find(all.begin(), all.end(), upperExtension) != all.end();
}

std::string VipsPicturePatterns() {
  std::string patterns;
  for (const std::string& ext : VipsPictureExtensions()) {
    if (!patterns.empty()) patterns += ' ';
    patterns += '*';
    for (char c : ext) patterns += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return patterns;
}

ImageFileType DetectImageFileType(const std::filesystem::path& path) {
  std::uint64_t size = 0;
  FilePtr f = OpenForReading(path, size);
  if (!f || size < 2) return iftOther;
  std::uint8_t head[kHeadBytes] = {}, last[2] = {0, 0};
  const std::size_t got = std::size_t(std::min<std::uint64_t>(size, kHeadBytes));
  if (std::fread(head, 1, got, f.get()) != got || std::fseek(f.get(), -2, SEEK_END) != 0 ||
      std::fread(last, 1, 2, f.get()) != 2)
    FailErrno(path, "cannot read file", std::ferror(f.get()) ? errno : EIO);
  return TypeOf(std::size_t(size), std::span<const std::uint8_t>(head, got), last);
}

void LoadImageFile32(TBitmap32& bitmap, const std::filesystem::path& path) {
  DecodeByContent(bitmap, path, Reduction{});
}

void LoadImageFile32Scaled(TBitmap32& bitmap, const std::filesystem::path& path, int scale) {
  DecodeByContent(bitmap, path, Reduction{scale, 0});
}

int LoadImageFile32AtLeast(TBitmap32& bitmap, const std::filesystem::path& path, int minSide,
                           int maxScale) {
  return DecodeByContent(bitmap, path, Reduction{1, minSide, maxScale});
}

bool ReadPictureFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  return ReadWholeFile(path, bytes);
}

int DecodePicture32AtLeast(TBitmap32& bitmap, std::span<const std::uint8_t> bytes,
                           const std::filesystem::path& path, int minSide, int maxScale) {
  return DecodeBytesByContent(bitmap, bytes, path.string(), Reduction{1, minSide, maxScale});
}

int PictureScaleAtLeast(std::span<const std::uint8_t> bytes, std::uint32_t width,
                        std::uint32_t height, int minSide, int maxScale) {
  switch (TypeOf(bytes)) {
    case iftJpeg: return JpegScaleAtLeast(width, height, minSide, maxScale);
    case iftPng:
    case iftWebp:
    case iftTiff:
    case iftHeic:
    case iftAvif: return VipsScaleAtLeast(bytes, width, height, minSide, maxScale);
    default: return 1;
  }
}

void LoadImageFile24(TBitmap24& bitmap, const std::filesystem::path& path) {
  DecodeByContent(bitmap, path, Reduction{});
}

void LoadPicture32(TBitmap32& bitmap, const std::filesystem::path& path) {
  const std::string ext = LowerExtension(path);
  const bool bmp = ext == ".bmp" || ext == ".dib";
  const bool jpeg = ext == ".jpg" || ext == ".jpeg";
  if (!bmp && !jpeg) FailFile(path, "unsupported picture file type");
  // The project's own pages: as large as a BMP may be.
  constexpr std::uint64_t kLargestPage = 4 * kBmpMaxPixels + (std::uint64_t(1) << 20);
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, kLargestPage)) FailFile(path, "file not found");
  if (bmp)
    DecodeBmp(bytes, bitmap, path.string());
  else
    DecodeJpeg(bytes, bitmap, 1, path.string());
}

void SaveBitmap32(const TBitmap32& bitmap, const std::filesystem::path& path,
                  std::int32_t pixelsPerMetre) {
  std::array<std::uint8_t, kBmp32HeaderSize> header;
  try {
    header = Bmp32Header(bitmap, pixelsPerMetre);
  } catch (const ImageFileError& e) {
    FailFile(path, e.what());
  }
  // Rows go to the file a batch at a time: a page is never encoded whole in
  // memory beside the bitmap it is made from.
  const std::size_t rowBytes = std::size_t(bitmap.Width()) * 4;
  const int rowsPerBatch = int(std::max<std::size_t>(1, (std::size_t(1) << 20) / rowBytes));
  std::vector<std::uint8_t> batch(rowBytes * std::size_t(std::min(rowsPerBatch, bitmap.Height())));
  try {
    TSafeFileWriter out(path);
    out.Write(header.data(), header.size());
    for (int row = 0; row < bitmap.Height();) {
      const int n = std::min(rowsPerBatch, bitmap.Height() - row);
      for (int k = 0; k < n; ++k) Bmp32Row(bitmap, row + k, batch.data() + std::size_t(k) * rowBytes);
      out.Write(batch.data(), std::size_t(n) * rowBytes);
      row += n;
    }
    out.Commit();
  } catch (const std::runtime_error& e) {
    throw ImageFileError(e.what());
  }
}

void SaveJpeg(const TBitmap32& bitmap, const std::filesystem::path& path, int quality,
              bool progressive) {
  SaveEncoded(bitmap, path,
              [&](const TBitmap32& b) { return EncodeJpeg(b, quality, progressive); });
}

void SaveJpeg(const TBitmap24& bitmap, const std::filesystem::path& path, int quality,
              bool progressive) {
  SaveEncoded(bitmap, path,
              [&](const TBitmap24& b) { return EncodeJpeg(b, quality, progressive); });
}

}  // namespace zb
