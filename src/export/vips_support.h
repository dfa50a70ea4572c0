// SPDX-License-Identifier: GPL-3.0-or-later
// What the export files share in their use of libvips: start-up, the mosaic
// as a vips image whose pixels are made on demand, and running a vips save
// on a worker thread while the calling thread reports its progress.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "export/mosaic_export.h"

typedef struct _VipsImage VipsImage;

namespace zb {

struct TMosaicPicture::TSource {
  virtual ~TSource() = default;
  int Width = 0, Height = 0;
  // Puts `count` pixels of mosaic row y, from column x on, as R, G, B bytes
  // into `rgb`. Called from several threads at once. False on a read error,
  // with its text in `error`.
  virtual bool ReadRow(int y, int x, int count, std::uint8_t* rgb, std::string& error) const = 0;
};

struct TMosaicPictureAccess {
  static const TMosaicPicture::TSource& Source(const TMosaicPicture& picture) {
    return *picture.source_;
  }
};

// StartVips of the imaging layer, its failure raised as ExportError.
void EnsureVips();

// A new vips image (one reference, for the caller to unref) of the picture:
// uchar sRGB with three bands, its resolution `ppi`. Its pixels are read
// from the source as the save asks for them.
VipsImage* NewMosaicImage(const TMosaicPicture& picture, int ppi);

// Runs `save` (a vips call returning 0 on success) on a worker thread and
// reports the evaluation progress of `image` to `progress` on this thread
// until it ends. Raises ExportError with `what` and the vips error text when
// the save fails.
void RunVipsSave(VipsImage* image, const std::function<int()>& save, const std::string& what,
                 TProgress& progress);

// Moves a finished file over its target: synced, then renamed.
void CommitFile(const std::filesystem::path& temp, const std::filesystem::path& target);

// A fresh name beside `target` for a file or folder being written.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target);

}  // namespace zb
