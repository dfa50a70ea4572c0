// SPDX-License-Identifier: GPL-3.0-or-later
// Export of a drawn mosaic as one picture file (PNG, JPEG, TIFF) through
// libvips. The mosaic is read row by row from where it lies, the canvas in
// memory or the page files of the project folder, so a mosaic of many pages
// is written without ever being held whole in memory.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "foundation/progress.h"
#include "imaging/bitmap32.h"
#include "model/project.h"

namespace zb {

// A failure of an export: a missing or damaged page file, a file that could
// not be written, a mosaic that is not drawn yet.
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TPictureFormat { Bmp, Png, Jpeg, Tiff };
enum class TTiffCompression { Deflate, Jpeg };

struct TExportSettings {
  int Ppi = 96;            // print resolution written into the file
  int JpegQuality = 92;    // 1..100: JPEG pictures and JPEG-compressed TIFF
  int TileQuality = 85;    // 1..100: the JPEG tiles of the web mosaic
  TTiffCompression TiffCompression = TTiffCompression::Deflate;
  // The part of the mosaic a picture export writes (CellsArea for "trim");
  // empty: the whole mosaic.
  TRect Area{};
};

// The part of the mosaic the cells of the enabled layers cover: the union of
// their rectangles within the mosaic. Where the cells do not fill the page,
// the strips at the right and bottom are left out. The whole mosaic when
// there are no cells.
TRect CellsArea(const TzbProject07& project);

// Uncompressed size (3 bytes a pixel) from which a TIFF is written as
// BigTIFF: well below the 4 GiB that classic TIFF offsets reach, so a
// picture that compresses badly still fits, and below the 2 GiB that some
// readers take as the limit.
inline constexpr std::uint64_t kBigTiffBytes = std::uint64_t(1) << 31;

// The mosaic as one picture of MosaicWidth x MosaicHeight: opaque RGB, the
// blue, green and red bytes of the 32-bit pixels (their alpha is not part of
// the picture, as the BMP reader ignores it too).
class TMosaicPicture {
 public:
  // The canvas itself, read where it lies; it must outlive the picture.
  static TMosaicPicture FromCanvas(const TBitmap32& canvas);
  // The page files of a drawn project (output.bmp, or output_x<x>y<y>.bmp),
  // put together and cut to the mosaic. Pages in the plain 32-bit form this
  // system writes are read row by row from the file; any other BMP page is
  // decoded whole. Raises ExportError when the project is not drawn
  // (ProjectStage below 2) or a page file is missing or not a page of the
  // project's page size.
  static TMosaicPicture FromPages(const TzbProject07& project);

  TMosaicPicture(TMosaicPicture&&) noexcept;
  TMosaicPicture& operator=(TMosaicPicture&&) noexcept;
  ~TMosaicPicture();

  int Width() const;
  int Height() const;

  struct TSource;

 private:
  explicit TMosaicPicture(std::shared_ptr<const TSource> source);
  std::shared_ptr<const TSource> source_;
  friend struct TMosaicPictureAccess;
};

// The format an extension names (".png", ".jpg", ".jpeg", ".tif", ".tiff",
// ".bmp", any letter case); nothing for any other name.
std::optional<TPictureFormat> PictureFormatFromName(const std::filesystem::path& file);

// What the picture save dialog's answer means: a name whose extension names
// a format is written in that format under the name exactly as chosen.
// Otherwise the chosen filter decides and its format's extension is added
// (".bmp", ".png", ".jpg", ".tif").
struct TPictureTarget {
  TPictureFormat Format = TPictureFormat::Bmp;
  std::filesystem::path File;
};
TPictureTarget ChoosePictureTarget(const std::filesystem::path& chosen, TPictureFormat filter);

// The usual extension of a format, with its dot (".png", ".jpg", ".tif", ".bmp").
const char* PictureExtension(TPictureFormat format);

// Writes the picture as PNG, JPEG or TIFF with the print resolution and an
// sRGB profile. The file is written beside its target and renamed over it
// once complete. TIFF is tiled, deflate (with the horizontal predictor) or
// JPEG compressed, and BigTIFF from kBigTiffBytes. BMP is not written here
// (SaveBitmap32 writes the canvas). Progress goes to `progress` on the
// calling thread. Raises ExportError.
void ExportPicture(const TMosaicPicture& picture, const std::filesystem::path& file,
                   TPictureFormat format, const TExportSettings& settings,
                   TProgress& progress = NoProgress());

}  // namespace zb
