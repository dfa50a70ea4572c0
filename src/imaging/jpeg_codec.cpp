// SPDX-License-Identifier: GPL-3.0-or-later
#include "jpeg_codec.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "image_files.h"
#include "orientation.h"

namespace zb {
namespace {

static_assert(BITS_IN_JSAMPLE == 8, "8-bit libjpeg required");

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Orders that make a decoded or encoded row match our pixel layouts byte for
// byte: a TColor32 (0xAARRGGBB) in memory, and the B, G, R of TBitmap24.
// The *A variants make libjpeg fill the fourth byte with 0xFF.
constexpr J_COLOR_SPACE kDecode32Space = kLittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kEncode32Space = kLittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
constexpr J_COLOR_SPACE kSpace24 = JCS_EXT_BGR;

// A progressive file may carry any number of scans, and every scan costs a
// pass over the whole coefficient buffer: thousands of tiny scans would keep
// the decoder busy for minutes. Real files use about ten.
constexpr int kMaxScans = 1000;

// Rows decoded per call when the pixels need converting (CMYK).
constexpr int kRowBatch = 16;

// libjpeg reports fatal errors through error_exit, which must not return.
// Throwing a C++ exception through libjpeg's C frames is not allowed, so the
// error handler longjmps back to the setjmp in the decoding or encoding
// function. Those functions keep every object with a destructor outside the
// setjmp frame (in the job structures owned by their callers).
struct ErrorManager {
  jpeg_error_mgr pub;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

ErrorManager& ErrorsOf(j_common_ptr cinfo) {
  return *reinterpret_cast<ErrorManager*>(cinfo->err);
}

[[noreturn]] void OnErrorExit(j_common_ptr cinfo) {
  ErrorManager& err = ErrorsOf(cinfo);
  (*cinfo->err->format_message)(cinfo, err.message);
  std::longjmp(err.jump, 1);
}

[[noreturn]] void FailWith(j_common_ptr cinfo, const char* text) {
  ErrorManager& err = ErrorsOf(cinfo);
  std::snprintf(err.message, sizeof err.message, "%s", text);
  std::longjmp(err.jump, 1);
}

// Warnings: data that ends early leaves the rest of the picture grey, as
// image viewers show it; the first such warning is kept for the caller. The
// other warnings (extraneous bytes before a marker, odd markers...) are
// common in camera files, harmless, and ignored.
void OnEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace output
  const int code = cinfo->err->msg_code;
  ErrorManager& err = ErrorsOf(cinfo);
  if ((code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) && err.message[0] == '\0')
    (*cinfo->err->format_message)(cinfo, err.message);
  cinfo->err->num_warnings++;
}

// The premature-end warning of the last decode on this thread.
thread_local std::string lastWarning;

void InstallErrorManager(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = OnErrorExit;
  err.pub.emit_message = OnEmitMessage;
  err.message[0] = '\0';
}

void OnProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    FailWith(cinfo, "too many progressive scans");
}

// ---------------------------------------------------------------------------
// Decoding

struct DecodeJob {
  int orientation = 1;  // EXIF orientation of the stored picture, 1..8
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  jpeg_progress_mgr progress{};
  std::vector<JSAMPROW> rows;
  std::vector<JSAMPLE> batch;  // rows read a batch at a time
  DecodeJob() {
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    progress.progress_monitor = OnProgress;
  }
  // Also safe when creation failed: the memory manager pointer is then null.
  ~DecodeJob() { jpeg_destroy_decompress(&cinfo); }
  DecodeJob(const DecodeJob&) = delete;
  DecodeJob& operator=(const DecodeJob&) = delete;
};

// 255 * a * b / (255 * 255), rounded, for 0..255 inputs.
inline unsigned Mul255(unsigned a, unsigned b) {
  const unsigned t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// CMYK as returned by libjpeg to RGB. Adobe applications store the inks
// inverted (255 = no ink), and libjpeg hands the values over as stored, so
// for those files R = C * K / 255; otherwise R = (255 - C) * (255 - K) / 255.
// YCCK files always carry the Adobe marker and come out the same way.
template <class Put>
inline void ConvertCmykRow(const JSAMPLE* src, int width, bool inverted, Put put) {
  const unsigned flip = inverted ? 0 : 255;
  for (int x = 0; x < width; ++x, src += 4) {
    const unsigned k = src[3] ^ flip;
    put(x, Mul255(src[0] ^ flip, k), Mul255(src[1] ^ flip, k), Mul255(src[2] ^ flip, k));
  }
}

constexpr std::size_t PixelBytes(const TBitmap32&) { return 4; }
constexpr std::size_t PixelBytes(const TBitmap24&) { return 3; }

inline void StorePixel(std::uint8_t* at, unsigned r, unsigned g, unsigned b, const TBitmap32&) {
  const TColor32 c = 0xFF000000u | (r << 16) | (g << 8) | b;
  std::memcpy(at, &c, sizeof c);
}
inline void StorePixel(std::uint8_t* at, unsigned r, unsigned g, unsigned b, const TBitmap24&) {
  at[0] = std::uint8_t(b);
  at[1] = std::uint8_t(g);
  at[2] = std::uint8_t(r);
}

// Rows firstRow.. of CMYK from the batch into the bitmap's rows.
template <class Bitmap>
inline void ConvertCmykRows(const DecodeJob& job, int count, int firstRow, Bitmap& out) {
  const bool inverted = job.cinfo.saw_Adobe_marker;
  for (int i = 0; i < count; ++i) {
    auto* dst = reinterpret_cast<std::uint8_t*>(out.ScanLine(firstRow + i));
    ConvertCmykRow(job.rows[std::size_t(i)], out.Width(), inverted, [&](int x, unsigned r, unsigned g, unsigned b) {
      StorePixel(dst + std::size_t(x) * PixelBytes(out), r, g, b, out);
    });
  }
}

template <class Bitmap>
constexpr J_COLOR_SPACE DirectSpace() {
  if constexpr (std::is_same_v<Bitmap, TBitmap32>)
    return kDecode32Space;
  else
    return kSpace24;
}

template <class Bitmap>
JSAMPROW RowOf(Bitmap& bitmap, int y) {
  return reinterpret_cast<JSAMPROW>(bitmap.ScanLine(y));
}

// How far to reduce: a fixed 1/scale, or the smallest scale keeping both
// sides at least minSide pixels.
struct ScaleRule {
  int scale = 1;
  int minSide = 0;
  int maxScale = 8;

  unsigned For(JDIMENSION width, JDIMENSION height) const {
    if (minSide <= 0) return unsigned(scale);
    return unsigned(JpegScaleAtLeast(width, height, minSide, maxScale));
  }
};

// The orientation tag (0x0112) of an EXIF block ("Exif\0\0" and a TIFF
// structure) in its first directory: 1..8, or 1 when there is none or the
// block is damaged.
int ExifOrientationOf(const std::uint8_t* data, std::size_t size) {
  if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
  const std::uint8_t* tiff = data + 6;
  const std::size_t n = size - 6;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  const auto u16 = [&](std::size_t at) -> unsigned {
    return little ? unsigned(tiff[at]) | unsigned(tiff[at + 1]) << 8
                  : unsigned(tiff[at]) << 8 | unsigned(tiff[at + 1]);
  };
  const auto u32 = [&](std::size_t at) -> std::uint32_t {
    return little ? std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16
                  : std::uint32_t(u16(at)) << 16 | std::uint32_t(u16(at + 2));
  };
  if (u16(2) != 42) return 1;
  const std::uint32_t ifd = u32(4);
  if (ifd > n - 2 || n < 2) return 1;
  const unsigned entries = u16(ifd);
  for (unsigned i = 0; i < entries; ++i) {
    const std::size_t at = std::size_t(ifd) + 2 + std::size_t(i) * 12;
    if (at + 12 > n) return 1;
    if (u16(at) != 0x0112) continue;
    if (u16(at + 2) != 3 || u32(at + 4) < 1) return 1;  // one SHORT
    const unsigned value = u16(at + 8);
    return value >= 1 && value <= 8 ? int(value) : 1;
  }
  return 1;
}

int ExifOrientation(j_decompress_ptr cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
      return ExifOrientationOf(m->data, m->data_length);
  return 1;
}

// Rows firstRow.. of the stored width x height picture from the batch, put
// where the orientation says (CMYK converted on the way).
template <class Bitmap>
void PutUprightRows(const DecodeJob& job, int count, int firstRow, int width, int height,
                    bool cmyk, Bitmap& out) {
  const std::size_t px = PixelBytes(out);
  for (int i = 0; i < count; ++i) {
    const int y = firstRow + i;
    const auto at = [&](int x) {
      const auto [ux, uy] = Upright(job.orientation, x, y, width, height);
      return reinterpret_cast<std::uint8_t*>(out.ScanLine(uy)) + std::size_t(ux) * px;
    };
    if (cmyk) {
      ConvertCmykRow(job.rows[std::size_t(i)], width, job.cinfo.saw_Adobe_marker,
                     [&](int x, unsigned r, unsigned g, unsigned b) { StorePixel(at(x), r, g, b, out); });
    } else {
      const JSAMPLE* src = job.rows[std::size_t(i)];
      for (int x = 0; x < width; ++x, src += px) std::memcpy(at(x), src, px);
    }
  }
}

// Bytes of the whole-picture coefficient buffer that libjpeg allocates at
// jpeg_start_decompress for a file of several scans (progressive, or
// components in scans of their own), at every output scale: 64 two-byte
// coefficients per block of every component, blocks rounded up to whole
// MCUs. 0 for a single-scan file, which is decoded a row of blocks at a
// time.
std::uint64_t DecoderBytes(j_decompress_ptr cinfo) {
  if (!cinfo->progressive_mode && cinfo->comps_in_scan >= cinfo->num_components) return 0;
  const std::uint64_t maxH = std::max(cinfo->max_h_samp_factor, 1);
  const std::uint64_t maxV = std::max(cinfo->max_v_samp_factor, 1);
  const std::uint64_t mcuCols = (std::uint64_t(cinfo->image_width) + 8 * maxH - 1) / (8 * maxH);
  const std::uint64_t mcuRows = (std::uint64_t(cinfo->image_height) + 8 * maxV - 1) / (8 * maxV);
  std::uint64_t bytes = 0;
  for (int c = 0; c < cinfo->num_components; ++c) {
    const jpeg_component_info& comp = cinfo->comp_info[c];
    bytes += mcuCols * std::uint64_t(std::max(comp.h_samp_factor, 1)) * mcuRows *
             std::uint64_t(std::max(comp.v_samp_factor, 1)) * 64 * sizeof(JCOEF);
  }
  return bytes;
}

// The whole libjpeg conversation. Returns false after a libjpeg error with
// the reason in job.err.message. No local here has a destructor: longjmp
// lands in this frame.
template <class Bitmap>
bool RunDecode(DecodeJob& job, std::span<const std::uint8_t> data, ScaleRule scale,
               Bitmap& out) {
  j_decompress_ptr cinfo = &job.cinfo;
  if (setjmp(job.err.jump)) return false;

  jpeg_create_decompress(cinfo);
  cinfo->progress = &job.progress;
  jpeg_mem_src(cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);
  job.orientation = ExifOrientation(cinfo);

  const std::uint64_t pixels = std::uint64_t(cinfo->image_width) * cinfo->image_height;
  if (pixels > kJpegMaxPixels) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "picture too large: %u x %u pixels, more than the %llu megapixels a JPEG may have",
                  unsigned(cinfo->image_width), unsigned(cinfo->image_height),
                  static_cast<unsigned long long>(kJpegMaxPixels / 1'000'000));
    FailWith(j_common_ptr(cinfo), text);
  }
  if (pixels > kJpegSizeCheckedAbove && pixels / kJpegMaxPixelsPerByte > data.size())
    FailWith(j_common_ptr(cinfo), "picture size does not match the amount of data");

  if (DecoderBytes(cinfo) > kJpegMaxDecoderBytes)
    FailWith(j_common_ptr(cinfo), "picture needs too much memory to decode");
  // What the estimate may have missed still stops at the limit: libjpeg
  // has no backing store, so a larger buffer is an error.
  cinfo->mem->max_memory_to_use = long(kJpegMaxDecoderBytes);

  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : DirectSpace<Bitmap>();
  cinfo->scale_num = 1;
  cinfo->scale_denom = scale.For(cinfo->image_width, cinfo->image_height);
  jpeg_calc_output_dimensions(cinfo);
  if (std::uint64_t(cinfo->output_width) * cinfo->output_height > kJpegMaxOutputPixels) {
    char text[160];  // no C++ object lives in this frame: errors longjmp out of it
    std::snprintf(text, sizeof text,
                  "picture too large: %u x %u pixels, more than the %llu megapixels a photo may have",
                  unsigned(cinfo->output_width), unsigned(cinfo->output_height),
                  static_cast<unsigned long long>(kJpegMaxOutputPixels / 1'000'000));
    FailWith(j_common_ptr(cinfo), text);
  }
  jpeg_start_decompress(cinfo);

  const int width = static_cast<int>(cinfo->output_width);
  const int height = static_cast<int>(cinfo->output_height);
  // Cameras store upright photos sideways with an orientation tag; every
  // program shows them as their owner sees them. The rows are put upright
  // as they come, so a turned picture is never held twice.
  const bool sidesSwap = job.orientation >= 5;
  out.SetSize(sidesSwap ? height : width, sidesSwap ? width : height);

  if (!cmyk && job.orientation == 1) {
    // Straight into the bitmap rows: libjpeg writes our pixel layout.
    job.rows.resize(std::size_t(height));
    for (int y = 0; y < height; ++y) job.rows[std::size_t(y)] = RowOf(out, y);
    while (cinfo->output_scanline < cinfo->output_height) {
      jpeg_read_scanlines(cinfo, job.rows.data() + cinfo->output_scanline,
                          cinfo->output_height - cinfo->output_scanline);
    }
  } else {
    const std::size_t stride = std::size_t(width) * (cmyk ? 4 : PixelBytes(out));
    job.batch.resize(stride * kRowBatch);
    job.rows.resize(kRowBatch);
    for (int i = 0; i < kRowBatch; ++i) job.rows[std::size_t(i)] = job.batch.data() + stride * i;
    while (cinfo->output_scanline < cinfo->output_height) {
      const int first = static_cast<int>(cinfo->output_scanline);
      const int got = static_cast<int>(jpeg_read_scanlines(cinfo, job.rows.data(), kRowBatch));
      if (job.orientation == 1)
        ConvertCmykRows(job, got, first, out);
      else
        PutUprightRows(job, got, first, width, height, cmyk, out);
    }
  }
  // Whatever follows the last row (normally just the end marker) is not
  // read: jpeg_destroy_decompress in ~DecodeJob releases everything.
  return true;
}

// Returns the reduction used (1, 2, 4 or 8).
template <class Bitmap>
int DecodeInto(std::span<const std::uint8_t> data, Bitmap& bitmap, ScaleRule scale,
               std::string_view name) {
  scale.scale = scale.scale < 1 ? 1 : scale.scale > 8 ? 8 : scale.scale;
  DecodeJob job;
  Bitmap decoded;
  if constexpr (std::is_same_v<Bitmap, TBitmap32>) {
    // Loading replaces the pixels, not the way the bitmap is drawn.
    decoded.DrawMode = bitmap.DrawMode;
    decoded.MasterAlpha = bitmap.MasterAlpha;
    decoded.StretchFilter = bitmap.StretchFilter;
  }
  lastWarning.clear();
  if (!RunDecode(job, data, scale, decoded))
    throw ImageFileError(std::string(name) + ": cannot decode JPEG (" + job.err.message + ")");
  if (job.err.message[0] != '\0') lastWarning = job.err.message;
  bitmap = std::move(decoded);
  return int(job.cinfo.scale_denom);
}

// ---------------------------------------------------------------------------
// Encoding

// Destination manager growing a std::vector.
struct VectorDestination {
  jpeg_destination_mgr pub;  // first: libjpeg hands back a pointer to it
  std::vector<std::uint8_t>* out;
};

VectorDestination& DestinationOf(j_compress_ptr cinfo) {
  return *reinterpret_cast<VectorDestination*>(cinfo->dest);
}

// Never lets an exception into libjpeg: a failed allocation becomes a
// libjpeg error (and so a longjmp back to RunEncode).
bool GrowTo(VectorDestination& dest, std::size_t size) {
  try {
    dest.out->resize(size);
  } catch (...) {
    return false;
  }
  return true;
}

void OnInitDestination(j_compress_ptr cinfo) {
  VectorDestination& dest = DestinationOf(cinfo);
  if (!GrowTo(dest, std::size_t(1) << 16)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  dest.pub.next_output_byte = dest.out->data();
  dest.pub.free_in_buffer = dest.out->size();
}

boolean OnEmptyOutputBuffer(j_compress_ptr cinfo) {
  VectorDestination& dest = DestinationOf(cinfo);
  const std::size_t used = dest.out->size();
  if (!GrowTo(dest, used * 2)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 2);
  dest.pub.next_output_byte = dest.out->data() + used;
  dest.pub.free_in_buffer = dest.out->size() - used;
  return TRUE;
}

void OnTermDestination(j_compress_ptr cinfo) {
  VectorDestination& dest = DestinationOf(cinfo);
  dest.out->resize(dest.out->size() - dest.pub.free_in_buffer);
}

struct EncodeJob {
  jpeg_compress_struct cinfo{};
  ErrorManager err{};
  VectorDestination dest{};
  std::vector<JSAMPROW> rows;
  std::vector<std::uint8_t> bytes;
  EncodeJob() {
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    dest.out = &bytes;
    dest.pub.init_destination = OnInitDestination;
    dest.pub.empty_output_buffer = OnEmptyOutputBuffer;
    dest.pub.term_destination = OnTermDestination;
  }
  ~EncodeJob() { jpeg_destroy_compress(&cinfo); }
  EncodeJob(const EncodeJob&) = delete;
  EncodeJob& operator=(const EncodeJob&) = delete;
};

bool RunEncode(EncodeJob& job, int width, int height, J_COLOR_SPACE space, int components,
               int quality, bool progressive) {
  j_compress_ptr cinfo = &job.cinfo;
  if (setjmp(job.err.jump)) return false;

  jpeg_create_compress(cinfo);
  cinfo->dest = &job.dest.pub;
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  cinfo->input_components = components;
  cinfo->in_color_space = space;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(cinfo);
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    jpeg_write_scanlines(cinfo, job.rows.data() + cinfo->next_scanline,
                         cinfo->image_height - cinfo->next_scanline);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

template <class Bitmap>
std::vector<std::uint8_t> EncodeBitmap(const Bitmap& bitmap, int quality, bool progressive) {
  constexpr bool is32 = std::is_same_v<Bitmap, TBitmap32>;
  if (bitmap.Empty()) throw ImageFileError("cannot write an empty picture as JPEG");
  if (bitmap.Width() > JPEG_MAX_DIMENSION || bitmap.Height() > JPEG_MAX_DIMENSION)
    throw ImageFileError("picture too large for JPEG");
  quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;

  EncodeJob job;
  job.rows.resize(std::size_t(bitmap.Height()));
  for (int y = 0; y < bitmap.Height(); ++y) {
    // libjpeg only reads the rows; its row type is not const.
    job.rows[std::size_t(y)] =
        const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(bitmap.ScanLine(y)));
  }
  if (!RunEncode(job, bitmap.Width(), bitmap.Height(), is32 ? kEncode32Space : kSpace24,
                 is32 ? 4 : 3, quality, progressive))
    throw ImageFileError(std::string("JPEG encoding failed (") + job.err.message + ")");
  return std::move(job.bytes);
}

}  // namespace

void DecodeJpeg(std::span<const std::uint8_t> data, TBitmap32& bitmap, int scale,
                std::string_view name) {
  DecodeInto(data, bitmap, ScaleRule{scale, 0}, name);
}

void DecodeJpeg(std::span<const std::uint8_t> data, TBitmap24& bitmap, int scale,
                std::string_view name) {
  DecodeInto(data, bitmap, ScaleRule{scale, 0}, name);
}

int JpegScaleAtLeast(std::uint32_t width, std::uint32_t height, int minSide, int maxScale) {
  for (std::uint32_t s : {8u, 4u, 2u}) {
    if (s > std::uint32_t(std::max(maxScale, 1))) continue;
    if ((width + s - 1) / s >= std::uint32_t(minSide) && (height + s - 1) / s >= std::uint32_t(minSide))
      return int(s);
  }
  return 1;
}

int DecodeJpegAtLeast(std::span<const std::uint8_t> data, TBitmap32& bitmap, int minSide,
                      std::string_view name, int maxScale) {
  return DecodeInto(data, bitmap, ScaleRule{1, minSide, maxScale}, name);
}

std::vector<std::uint8_t> EncodeJpeg(const TBitmap32& bitmap, int quality, bool progressive) {
  return EncodeBitmap(bitmap, quality, progressive);
}

std::vector<std::uint8_t> EncodeJpeg(const TBitmap24& bitmap, int quality, bool progressive) {
  return EncodeBitmap(bitmap, quality, progressive);
}

std::string TakeJpegWarning() { return std::exchange(lastWarning, std::string()); }

// SaveJpeg lives with the other file access in image_files.cpp.

}  // namespace zb
