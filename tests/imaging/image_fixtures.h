// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the picture-file tests: a scratch folder, raw file access, a
// small BMP writer able to produce every header and pixel variant, and a
// JPEG writer talking to libjpeg directly (so the decoder is checked against
// files it did not write itself).
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "imaging/bitmap32.h"
#include "imaging/image_files.h"

namespace zb::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder removed with everything in it at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("zb_imaging_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// `jpeg` with an APP1 EXIF block right after the start marker whose first
// directory holds the orientation tag (little- or big-endian TIFF).
inline Bytes WithOrientation(const Bytes& jpeg, int orientation, bool bigEndian = false) {
  Bytes tiff = bigEndian ? Bytes{'M', 'M', 0, 42, 0, 0, 0, 8} : Bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto u16 = [&](unsigned v) {
    if (bigEndian) {
      tiff.push_back(std::uint8_t(v >> 8));
      tiff.push_back(std::uint8_t(v));
    } else {
      tiff.push_back(std::uint8_t(v));
      tiff.push_back(std::uint8_t(v >> 8));
    }
  };
  u16(2);                          // two entries
  u16(0x010F); u16(2); u16(0); u16(4); tiff.insert(tiff.end(), {'C', 'a', 'm', 0});  // maker "Cam"
  u16(0x0112); u16(3); u16(0); u16(1); u16(unsigned(orientation)); u16(0);
  u16(0); u16(0);                  // no next directory
  Bytes app1{'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  const std::size_t length = app1.size() + 2;
  out.insert(out.end(), {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length)});
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::uint32_t GetU32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) |
         (std::uint32_t(b[at + 2]) << 16) | (std::uint32_t(b[at + 3]) << 24);
}
inline std::uint16_t GetU16(const Bytes& b, std::size_t at) {
  return std::uint16_t(b[at] | (b[at + 1] << 8));
}
inline void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
inline void PutU16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}

// While alive, the process may not grow its address space by more than
// `extra` bytes: a decoder trying to allocate a huge picture for a hostile
// file fails with std::bad_alloc instead of an ImageFileError.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(std::size_t extra = std::size_t(128) << 20) {
    getrlimit(RLIMIT_AS, &saved_);
    unsigned long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    if (pages == 0) return;
    rlimit limit = saved_;
    limit.rlim_cur = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + extra;
    if (saved_.rlim_cur != RLIM_INFINITY && limit.rlim_cur > saved_.rlim_cur) return;
    active_ = setrlimit(RLIMIT_AS, &limit) == 0;
  }
  ~AddressSpaceLimit() {
    if (active_) setrlimit(RLIMIT_AS, &saved_);
  }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  rlimit saved_{};
  bool active_ = false;
};

// Runs `action` and expects an ImageFileError whose message contains `text`
// (normally the file path).
template <class Action>
void ExpectImageFileError(Action action, const std::string& text) {
  try {
    action();
    ADD_FAILURE() << "no ImageFileError; expected one mentioning " << text;
  } catch (const ImageFileError& e) {
    EXPECT_NE(std::string(e.what()).find(text), std::string::npos)
        << "message: " << e.what() << "\nshould mention: " << text;
  }
}

// Largest difference over R, G and B.
inline int ColorDistance(TColor32 a, TColor32 b) {
  const int dr = std::abs(RedOf(a) - RedOf(b));
  const int dg = std::abs(GreenOf(a) - GreenOf(b));
  const int db = std::abs(BlueOf(a) - BlueOf(b));
  return std::max(dr, std::max(dg, db));
}

inline bool AllOpaque(const TBitmap32& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (AlphaOf(bitmap.Pixel(x, y)) != 255) return false;
  return true;
}

// ---------------------------------------------------------------------------
// BMP files

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3,
                        kBiJpeg = 4, kBiAlphaBitFields = 6;

struct BmpLayout {
  int headerSize = 40;  // 12, 40, 52, 56, 108 or 124
  int width = 0;
  int height = 0;  // negative: rows stored top-down
  int bitCount = 24;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colorsUsed = 0;
  int planes = 1;
  std::vector<TColor32> palette;
  // Red, green, blue, alpha. Written inside headers of 52 bytes and more,
  // and after a 40-byte header for the bit-field compressions.
  std::array<std::uint32_t, 4> masks{};
  Bytes pixels;  // as stored in the file
};

// Offset of the pixel data in a file made by BuildBmp.
inline std::size_t PixelOffsetOf(const BmpLayout& s) {
  std::size_t at = 14 + std::size_t(s.headerSize);
  if (s.headerSize == 40 && s.compression == kBiBitFields) at += 12;
  if (s.headerSize == 40 && s.compression == kBiAlphaBitFields) at += 16;
  return at + s.palette.size() * (s.headerSize == 12 ? 3 : 4);
}

inline Bytes BuildBmp(const BmpLayout& s) {
  const std::size_t pixelOffset = PixelOffsetOf(s);
  Bytes b(pixelOffset, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutU32(b, 2, std::uint32_t(pixelOffset + s.pixels.size()));
  PutU32(b, 10, std::uint32_t(pixelOffset));
  PutU32(b, 14, std::uint32_t(s.headerSize));
  std::size_t at;
  if (s.headerSize == 12) {
    PutU16(b, 18, std::uint32_t(s.width));
    PutU16(b, 20, std::uint32_t(s.height));
    PutU16(b, 22, std::uint32_t(s.planes));
    PutU16(b, 24, std::uint32_t(s.bitCount));
    at = 26;
  } else {
    PutU32(b, 18, std::uint32_t(s.width));
    PutU32(b, 22, std::uint32_t(s.height));
    PutU16(b, 26, std::uint32_t(s.planes));
    PutU16(b, 28, std::uint32_t(s.bitCount));
    PutU32(b, 30, s.compression);
    PutU32(b, 34, std::uint32_t(s.pixels.size()));
    PutU32(b, 38, 2835);  // 72 dpi
    PutU32(b, 42, 2835);
    PutU32(b, 46, s.colorsUsed);
    const int maskCount = s.headerSize >= 56                      ? 4
                          : s.headerSize >= 52                    ? 3
                          : s.compression == kBiAlphaBitFields    ? 4
                          : s.compression == kBiBitFields         ? 3
                                                                  : 0;
    for (int i = 0; i < maskCount; ++i) PutU32(b, 54 + 4 * i, s.masks[std::size_t(i)]);
    at = s.headerSize == 40 ? 54 + 4 * std::size_t(maskCount) : 14 + std::size_t(s.headerSize);
  }
  for (TColor32 c : s.palette) {
    b[at++] = std::uint8_t(BlueOf(c));
    b[at++] = std::uint8_t(GreenOf(c));
    b[at++] = std::uint8_t(RedOf(c));
    if (s.headerSize != 12) b[at++] = 0;
  }
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  return b;
}

// Uncompressed rows for a picture whose raw pixel value at (x, y), y = 0 at
// the top, is value(x, y): bottom-up unless topDown, each row padded to a
// multiple of 4 bytes. Values are palette indices for up to 8 bits, the
// little-endian pixel otherwise (0xRRGGBB for 24 bits).
inline Bytes PackRows(int width, int height, int bitCount, bool topDown,
                      const std::function<std::uint32_t(int, int)>& value) {
  const std::size_t stride = (std::size_t(width) * bitCount + 31) / 32 * 4;
  Bytes out(stride * std::size_t(height), 0);
  for (int r = 0; r < height; ++r) {
    const int y = topDown ? r : height - 1 - r;
    std::uint8_t* row = out.data() + stride * std::size_t(r);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = value(x, y);
      if (bitCount < 8) {
        const int bit = x * bitCount;
        row[bit / 8] |= std::uint8_t(v << (8 - bitCount - bit % 8));
      } else {
        for (int i = 0; i < bitCount / 8; ++i)
          row[std::size_t(x) * (bitCount / 8) + i] = std::uint8_t(v >> (8 * i));
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// JPEG files written by libjpeg itself

struct RawJpeg {
  int width = 0, height = 0;
  int components = 3;
  J_COLOR_SPACE inSpace = JCS_RGB;
  J_COLOR_SPACE fileSpace = JCS_UNKNOWN;  // JCS_UNKNOWN: libjpeg's default
  bool adobeMarker = true;                // only looked at for CMYK / YCCK
  bool progressive = false;
  int quality = 95;
  Bytes samples;  // width * height * components, rows top-down
};

inline Bytes WriteRawJpeg(const RawJpeg& raw) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(raw.width);
  cinfo.image_height = JDIMENSION(raw.height);
  cinfo.input_components = raw.components;
  cinfo.in_color_space = raw.inSpace;
  jpeg_set_defaults(&cinfo);
  if (raw.fileSpace != JCS_UNKNOWN) jpeg_set_colorspace(&cinfo, raw.fileSpace);
  if (raw.inSpace == JCS_CMYK) cinfo.write_Adobe_marker = raw.adobeMarker;
  jpeg_set_quality(&cinfo, raw.quality, TRUE);
  if (raw.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = std::size_t(raw.width) * raw.components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(raw.samples.data() + stride * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Offset of the frame header marker (FF C0..C2) of a JPEG, or 0.
inline std::size_t FindFrameHeader(const Bytes& jpeg) {
  std::size_t i = 2;
  while (i + 9 < jpeg.size() && jpeg[i] == 0xFF) {
    if (jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) return i;
    i += 2 + ((std::size_t(jpeg[i + 2]) << 8) | jpeg[i + 3]);
  }
  return 0;
}

// Rewrites the picture size in the frame header.
inline Bytes WithJpegSize(Bytes jpeg, unsigned width, unsigned height) {
  const std::size_t sof = FindFrameHeader(jpeg);
  EXPECT_NE(sof, 0u);
  jpeg[sof + 5] = std::uint8_t(height >> 8);
  jpeg[sof + 6] = std::uint8_t(height);
  jpeg[sof + 7] = std::uint8_t(width >> 8);
  jpeg[sof + 8] = std::uint8_t(width);
  return jpeg;
}

}  // namespace zb::test
