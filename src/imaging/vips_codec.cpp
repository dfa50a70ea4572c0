// SPDX-License-Identifier: GPL-3.0-or-later
#include "vips_codec.h"

#include <libheif/heif.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "jpeg_codec.h"
#include "orientation.h"

namespace zb {
namespace {

struct Unref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
  void operator()(VipsRegion* region) const { g_object_unref(region); }
};
using ImagePtr = std::unique_ptr<VipsImage, Unref>;
using RegionPtr = std::unique_ptr<VipsRegion, Unref>;

// Frees what libvips keeps for the calling thread once a decode is over: the
// decoders run on the colour index's workers, which libvips never hears of.
struct ThreadBuffers {
  ~ThreadBuffers() { vips_thread_shutdown(); }
};

void DropWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Why libvips could not read a picture. Its error text is one buffer shared
// by every thread (a reader clearing it takes the lines of reads running
// beside it, and lines of reads that went well stay in it), so its lines
// cannot be told apart; the reason is a fixed one, the same on every run,
// and the buffer is emptied so that it never fills.
std::string VipsFailure() {
  vips_error_clear();
  return "damaged picture";
}

std::uint32_t Be32(const std::uint8_t* b) {
  return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

bool BrandIs(const std::uint8_t* b, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::memcmp(b, n, 4) == 0) return true;
  return false;
}

// The loader of the type, with the header read and no pixel decoded yet;
// `shrink` for a WebP, `page` for a TIFF. Null with libvips' error pending
// when the header cannot be read.
ImagePtr Open(std::span<const std::uint8_t> bytes, ImageFileType type, int shrink = 1, int page = 0) {
  void* data = const_cast<std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  VipsImage* out = nullptr;
  int rc = -1;
  switch (type) {
    case iftPng:
      rc = vips_pngload_buffer(data, n, &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                               VIPS_FAIL_ON_ERROR, nullptr);
      break;
    case iftWebp:
      rc = shrink > 1 ? vips_webpload_buffer(data, n, &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                             VIPS_FAIL_ON_ERROR, "shrink", shrink, nullptr)
                      : vips_webpload_buffer(data, n, &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                             VIPS_FAIL_ON_ERROR, nullptr);
      break;
    case iftTiff:
      rc = vips_tiffload_buffer(data, n, &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                VIPS_FAIL_ON_ERROR, "page", page, nullptr);
      break;
    case iftHeic:
    case iftAvif:
      rc = vips_heifload_buffer(data, n, &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                VIPS_FAIL_ON_ERROR, nullptr);
      break;
    default:
      vips_error("zorbel", "not a picture read through libvips");
      break;
  }
  return ImagePtr(rc == 0 ? out : nullptr);
}

// What the header of a picture says before anything is decoded.
struct Header {
  std::uint64_t width = 0, height = 0;
  int bands = 0;
  int sampleBytes = 1;
};

// A HEIC or AVIF as libheif parses its boxes, without decoding: libvips
// decodes the whole picture to tell its size. Empty when the header reads,
// else libheif's reason.
std::string HeifHeader(std::span<const std::uint8_t> bytes, Header& header) {
  heif_context* context = heif_context_alloc();
  if (!context) return "out of memory";
  heif_image_handle* handle = nullptr;
  heif_error e = heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr);
  if (e.code == heif_error_Ok) e = heif_context_get_primary_image_handle(context, &handle);
  std::string problem;
  if (e.code == heif_error_Ok) {
    header.width = std::uint64_t(std::max(heif_image_handle_get_width(handle), 0));
    header.height = std::uint64_t(std::max(heif_image_handle_get_height(handle), 0));
    header.bands = heif_image_handle_has_alpha_channel(handle) ? 4 : 3;
    header.sampleBytes = heif_image_handle_get_luma_bits_per_pixel(handle) > 8 ? 2 : 1;
  } else {
    problem = std::string("heif: ") + (e.message && *e.message ? e.message : "damaged picture");
  }
  if (handle) heif_image_handle_release(handle);
  heif_context_free(context);
  return problem;
}

int PowerOfTwoAtLeast(std::uint32_t width, std::uint32_t height, int minSide, int maxScale) {
  for (std::uint32_t s : {8u, 4u, 2u}) {
    if (s > std::uint32_t(std::clamp(maxScale, 1, 8))) continue;
    if (width / s >= std::uint32_t(minSide) && height / s >= std::uint32_t(minSide)) return int(s);
  }
  return 1;
}

// The page of a pyramidal TIFF that holds the picture reduced by `scale`
// (its sides the full ones divided and rounded either way); 0 when there is
// none.
int PyramidPage(std::span<const std::uint8_t> bytes, const VipsImage* first, int scale) {
  if (scale <= 1) return 0;
  const int pages = vips_image_get_n_pages(const_cast<VipsImage*>(first));
  const auto fits = [&](int got, int full) { return got == full / scale || got == (full + scale - 1) / scale; };
  for (int p = 1; p < std::min(pages, 16); ++p) {
    ImagePtr page = Open(bytes, iftTiff, 1, p);
    if (!page) {
      vips_error_clear();
      return 0;
    }
    if (fits(page->Xsize, first->Xsize) && fits(page->Ysize, first->Ysize) && page->Bands == first->Bands)
      return p;
  }
  return 0;
}

// The reduction and, for a TIFF, the page it is read from.
struct Choice {
  int scale = 1;
  int page = 0;
};

Choice ChooseReduction(std::span<const std::uint8_t> bytes, ImageFileType type, const VipsImage* head,
                       int wanted) {
  if (wanted <= 1) return {};
  if (type == iftWebp) return {wanted, 0};
  if (type == iftTiff) {
    // The largest reduction at most `wanted` that a page holds.
    for (int s = wanted; s > 1; s /= 2)
      if (const int page = PyramidPage(bytes, head, s)) return {s, page};
  }
  return {};
}

// The first value of each TIFF tag of one directory (page) that sizes what
// libtiff decodes at once; false when the directory cannot be read.
struct TiffLayout {
  std::uint64_t width = 0, height = 0, bits = 1, samples = 1, rowsPerStrip = 0;
  std::uint64_t tileWidth = 0, tileHeight = 0, planar = 1;
};

bool ReadTiffLayout(std::span<const std::uint8_t> b, int page, TiffLayout& t) {
  const std::size_t n = b.size();
  if (n < 16) return false;
  const bool little = b[0] == 'I';
  bool bad = false;
  const auto u = [&](std::uint64_t at, int size) -> std::uint64_t {
    if (at > n || n - at < std::uint64_t(size)) {
      bad = true;
      return 0;
    }
    std::uint64_t v = 0;
    for (int k = 0; k < size; ++k)
      v |= std::uint64_t(b[std::size_t(at) + std::size_t(little ? k : size - 1 - k)]) << (8 * k);
    return v;
  };
  const bool big = u(2, 2) == 43;  // BigTIFF: 8-byte counts and offsets
  const int word = big ? 8 : 4;
  std::uint64_t ifd = u(big ? 8 : 4, word);
  for (int p = 0; p < page && !bad; ++p) {
    const std::uint64_t count = u(ifd, big ? 8 : 2);
    ifd = u(ifd + (big ? 8 : 2) + count * (big ? 20 : 12), word);
  }
  const std::uint64_t entries = u(ifd, big ? 8 : 2);
  if (bad || entries > 4096) return false;
  for (std::uint64_t i = 0; i < entries && !bad; ++i) {
    const std::uint64_t at = ifd + (big ? 8 : 2) + i * (big ? 20 : 12);
    const std::uint64_t tag = u(at, 2), type = u(at + 2, 2), count = u(at + 4, word);
    const int size = type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;  // SHORT, LONG, LONG8
    if (size == 0 || count == 0) continue;
    // The value itself when all of them fit in the entry, else where it points.
    const std::uint64_t field = at + 4 + std::uint64_t(word);
    const std::uint64_t where = count * std::uint64_t(size) <= std::uint64_t(word) ? field : u(field, word);
    const std::uint64_t v = u(where, size);
    switch (tag) {
      case 256: t.width = v; break;
      case 257: t.height = v; break;
      case 258: t.bits = v; break;
      case 277: t.samples = v; break;
      case 278: t.rowsPerStrip = v; break;
      case 284: t.planar = v; break;
      case 322: t.tileWidth = v; break;
      case 323: t.tileHeight = v; break;
      default: break;
    }
  }
  return !bad && t.width > 0 && t.height > 0;
}

// The most bytes the decoder of `type` holds at once beside the rows it
// hands out: the whole picture for WebP and an interlaced PNG, one strip or
// tile of a TIFF (a TIFF without RowsPerStrip is one strip), 0 for those
// decoded row by row. HEIC and AVIF are judged from libheif's header before.
std::uint64_t DecoderBytes(std::span<const std::uint8_t> bytes, ImageFileType type, VipsImage* head,
                           int page) {
  const std::uint64_t whole = std::uint64_t(head->Xsize) * std::uint64_t(head->Ysize) *
                              std::uint64_t(std::max(head->Bands, 1)) * vips_format_sizeof(head->BandFmt);
  int interlaced = 0;
  if (type == iftWebp) return whole;
  if (type == iftPng)
    return vips_image_get_typeof(head, "interlaced") != 0 &&
                   vips_image_get_int(head, "interlaced", &interlaced) == 0 && interlaced != 0
               ? whole
               : 0;
  TiffLayout t;
  if (type != iftTiff || !ReadTiffLayout(bytes, page, t)) return 0;
  // Sides and sample sizes are cut to 2^32 and 64 bits, so that the row's
  // bytes stay below 2^45; the product saturates.
  const std::uint64_t samples = t.planar == 2 ? 1 : std::min<std::uint64_t>(t.samples, 64);
  const std::uint64_t bits = std::min<std::uint64_t>(t.bits, 64);
  const auto chunk = [&](std::uint64_t width, std::uint64_t rows) {
    const std::uint64_t row = (std::min<std::uint64_t>(width, std::uint64_t(1) << 32) * samples * bits + 7) / 8;
    return row > 0 && rows > UINT64_MAX / row ? UINT64_MAX : row * rows;
  };
  if (t.tileWidth > 0 && t.tileHeight > 0) return chunk(t.tileWidth, t.tileHeight);
  return chunk(t.width, t.rowsPerStrip == 0 ? t.height : std::min(t.rowsPerStrip, t.height));
}

// One step of the conversion: `next` replaces `image` when `op` succeeds.
template <class Op>
bool Step(ImagePtr& image, Op op) {
  VipsImage* next = nullptr;
  if (op(image.get(), &next) != 0) return false;
  image.reset(next);
  return true;
}

// 8-bit sRGB with three bands, transparency over black.
bool ToSrgb(ImagePtr& image) {
  bool converted = false;
  if (vips_image_get_typeof(image.get(), VIPS_META_ICC_NAME) != 0) {
    converted = Step(image, [](VipsImage* in, VipsImage** out) {
      return vips_icc_transform(in, out, "srgb", "embedded", TRUE, "intent", VIPS_INTENT_RELATIVE,
                                "depth", 8, nullptr);
    });
    // A damaged profile: the picture is read as if it had none.
    if (!converted) vips_error_clear();
  }
  if (!converted && !Step(image, [](VipsImage* in, VipsImage** out) {
        return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
      }))
    return false;
  if (vips_image_hasalpha(image.get()) &&
      !Step(image, [](VipsImage* in, VipsImage** out) {
        VipsArrayDouble* black = vips_array_double_newv(1, 0.0);
        const int rc = vips_flatten(in, out, "background", black, nullptr);
        vips_area_unref(VIPS_AREA(black));
        return rc;
      }))
    return false;
  if (image->Bands == 1 && !Step(image, [](VipsImage* in, VipsImage** out) {
        VipsImage* three[3] = {in, in, in};
        return vips_bandjoin(three, out, 3, nullptr);
      }))
    return false;
  if (image->Bands > 3 && !Step(image, [](VipsImage* in, VipsImage** out) {
        return vips_extract_band(in, out, 0, "n", 3, nullptr);
      }))
    return false;
  if (image->BandFmt != VIPS_FORMAT_UCHAR && !Step(image, [](VipsImage* in, VipsImage** out) {
        return vips_cast(in, out, VIPS_FORMAT_UCHAR, nullptr);
      }))
    return false;
  return image->Bands == 3;
}

}  // namespace

void StartVips() {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    if (VIPS_INIT("zorbel") != 0) {
      failure = "Cannot start libvips: " + std::string(vips_error_buffer());
      vips_error_clear();
      return;
    }
    vips_cache_set_max(0);
    vips_block_untrusted_set(TRUE);
    // A photo's oddities ("ignoring nclx profile" and the like) would
    // otherwise be printed for every photo of a library.
    g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, DropWarning, nullptr);
  });
  if (!failure.empty()) throw ImageFileError(failure);
}

ImageFileType VipsTypeOf(std::span<const std::uint8_t> head) {
  const std::size_t n = head.size();
  const std::uint8_t* b = head.data();
  if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return iftPng;
  if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0) return iftWebp;
  if (n >= 4 && (std::memcmp(b, "II*\0", 4) == 0 || std::memcmp(b, "MM\0*", 4) == 0 ||
                 std::memcmp(b, "II+\0", 4) == 0 || std::memcmp(b, "MM\0+", 4) == 0))
    return iftTiff;
  if (n >= 16 && std::memcmp(b + 4, "ftyp", 4) == 0) {
    // The major brand, then (after the minor version) the compatible ones.
    const std::size_t box = std::min<std::size_t>(std::max<std::uint32_t>(Be32(b), 16), n);
    bool avif = BrandIs(b + 8, {"avif", "avis"});
    bool heic = BrandIs(b + 8, {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1"});
    for (std::size_t at = 16; at + 4 <= box; at += 4) {
      avif = avif || BrandIs(b + at, {"avif", "avis"});
      heic = heic || BrandIs(b + at, {"heic", "heix", "hevc", "hevx", "mif1", "msf1"});
    }
    if (avif) return iftAvif;
    if (heic) return iftHeic;
  }
  return iftOther;
}

std::pair<std::int32_t, std::int32_t> VipsPictureSize(std::span<const std::uint8_t> bytes) {
  const ImageFileType type = VipsTypeOf(bytes);
  if (type == iftOther) return {0, 0};
  if (type == iftHeic || type == iftAvif) {
    Header header;
    if (!HeifHeader(bytes, header).empty() || header.width > 0x7FFFFFFF || header.height > 0x7FFFFFFF) return {0, 0};
    return {std::int32_t(header.width), std::int32_t(header.height)};
  }
  try {
    StartVips();
  } catch (const ImageFileError&) {
    return {0, 0};
  }
  ThreadBuffers buffers;
  const ImagePtr head = Open(bytes, type);
  if (!head) {
    vips_error_clear();
    return {0, 0};
  }
  return {head->Xsize, head->Ysize};
}

int VipsScaleAtLeast(std::span<const std::uint8_t> bytes, std::uint32_t width, std::uint32_t height,
                     int minSide, int maxScale) {
  const ImageFileType type = VipsTypeOf(bytes);
  const int wanted = PowerOfTwoAtLeast(width, height, minSide, maxScale);
  if (type == iftWebp || wanted == 1) return type == iftWebp ? wanted : 1;
  if (type != iftTiff) return 1;
  try {
    StartVips();
  } catch (const ImageFileError&) {
    return 1;
  }
  ThreadBuffers buffers;
  const ImagePtr head = Open(bytes, type);
  if (!head) {
    vips_error_clear();
    return 1;
  }
  return ChooseReduction(bytes, type, head.get(), wanted).scale;
}

int DecodeVips(std::span<const std::uint8_t> bytes, TBitmap32& bitmap, std::string_view name,
               int scale, int minSide, int maxScale) {
  const ImageFileType type = VipsTypeOf(bytes);
  const std::string what = std::string(name) + ": cannot decode " + ImageFileTypeName(type) + " (";
  const auto fail = [&](const std::string& why) -> int { throw ImageFileError(what + why + ")"); };
  if (type == iftOther) fail("not a picture read through libvips");
  StartVips();
  ThreadBuffers buffers;
  // The size the header claims, before any pixel is decoded.
  const bool heif = type == iftHeic || type == iftAvif;
  Header claimed;
  if (heif) {
    if (const std::string problem = HeifHeader(bytes, claimed); !problem.empty()) fail(problem);
  }
  ImagePtr head = heif ? nullptr : Open(bytes, type);
  if (!heif && !head) fail(VipsFailure());
  if (!heif)
    claimed = Header{std::uint64_t(head->Xsize), std::uint64_t(head->Ysize), head->Bands,
                     int(vips_format_sizeof(head->BandFmt))};
  const std::uint64_t w = claimed.width, h = claimed.height;
  const std::uint64_t pixels = w * h;
  if (pixels == 0) fail("empty picture");
  if (pixels > kJpegMaxPixels)
    fail("picture too large: " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
  if (pixels > kJpegSizeCheckedAbove && pixels / kJpegMaxPixelsPerByte > bytes.size())
    fail("picture size does not match the amount of data");
  if (heif) {
    // libheif decodes the whole picture at once.
    if (pixels > kJpegMaxOutputPixels)
      fail("picture too large: " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    if (pixels * std::uint64_t(claimed.bands) * std::uint64_t(claimed.sampleBytes) > kJpegMaxDecoderBytes)
      fail("picture needs too much memory to decode");
    head = Open(bytes, type);
    if (!head) fail(VipsFailure());
  }

  int wanted = std::clamp(scale, 1, 8);
  if (minSide > 0) wanted = PowerOfTwoAtLeast(std::uint32_t(w), std::uint32_t(h), minSide, maxScale);
  while (wanted & (wanted - 1)) --wanted;  // 1, 2, 4 or 8
  const Choice choice = ChooseReduction(bytes, type, head.get(), wanted);
  if (choice.scale > 1) {
    head = Open(bytes, type, type == iftWebp ? choice.scale : 1, choice.page);
    if (!head) fail(VipsFailure());
  }
  const std::uint64_t dw = std::uint64_t(head->Xsize), dh = std::uint64_t(head->Ysize);
  if (dw * dh > kJpegMaxOutputPixels)
    fail("picture too large: " + std::to_string(dw) + " x " + std::to_string(dh) + " pixels");
  if (DecoderBytes(bytes, type, head.get(), choice.page) > kJpegMaxDecoderBytes)
    fail("picture needs too much memory to decode");

  const int orientation = std::clamp(vips_image_get_orientation(head.get()), 1, 8);
  ImagePtr image = std::move(head);
  if (!ToSrgb(image)) fail(VipsFailure());

  const int sw = image->Xsize, sh = image->Ysize;
  const bool swap = orientation >= 5;
  // The bitmap is made once the first rows have decoded: a file cut short
  // costs no picture-sized allocation.
  TBitmap32 out;
  RegionPtr region(vips_region_new(image.get()));
  constexpr int kRows = 64;
  for (int top = 0; top < sh; top += kRows) {
    const VipsRect rect{0, top, sw, std::min(kRows, sh - top)};
    if (vips_region_prepare(region.get(), &rect) != 0) fail(VipsFailure());
    if (top == 0) out.SetSize(swap ? sh : sw, swap ? sw : sh);
    for (int y = top; y < rect.top + rect.height; ++y) {
      const auto* src = reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region.get(), 0, y));
      if (orientation == 1) {
        TColor32* row = out.ScanLine(y);
        for (int x = 0; x < sw; ++x, src += 3) row[x] = Color32(src[0], src[1], src[2]);
      } else {
        for (int x = 0; x < sw; ++x, src += 3) {
          const auto [ux, uy] = Upright(orientation, x, y, sw, sh);
          out.ScanLine(uy)[ux] = Color32(src[0], src[1], src[2]);
        }
      }
    }
  }
  bitmap = std::move(out);
  return choice.scale;
}

}  // namespace zb
