// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/vips_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <system_error>
#include <vector>

#include "export/export_target.h"
#include "foundation/parallel.h"
#include "imaging/vips_codec.h"

namespace fs = std::filesystem;

namespace zb {

// Feeds mosaic rows to libvips on demand and runs its saves off the calling thread. NewMosaicImage
// sets up an image without computing pixels; the save started by RunVipsSave then makes libvips
// call GenerateRows for each region it needs. CommitFile and TemporaryBeside serve the other half,
// writing under a fresh name and renaming it over the target.
void EnsureVips() {
  try {
    StartVips();
  } catch (const ImageFileError& e) {
    throw ExportError(e.what());
  }
}

namespace {

// Rows are addressed one at a time because a region's line stride can exceed its valid width. The
// text given to vips_error is what RunVipsSave later picks up.
int GenerateRows(VipsRegion* out, void* /*seq*/, void* a, void* /*b*/, gboolean* /*stop*/) {
  const auto* source = static_cast<const TMosaicPicture::TSource*>(a);
  const VipsRect& r = out->valid;
  std::string error;
  for (int y = r.top; y < r.top + r.height; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(VIPS_REGION_ADDR(out, r.left, y));
    if (!source->ReadRow(y, r.left, r.width, row, error)) {
      vips_error("zorbel", "%s", error.c_str());
      return -1;
    }
  }
  return 0;
}

// Atomic because the evaluation writes it while the calling thread polls it; relaxed order is
// enough, as no other data depends on it.
struct TProgressState {
  std::atomic<int> Percent{0};
};

void OnEval(VipsImage* /*image*/, VipsProgress* p, TProgressState* state) {
  state->Percent.store(p->percent, std::memory_order_relaxed);
}

}  // namespace

VipsImage* NewMosaicImage(const TMosaicPicture& picture, int ppi) {
  EnsureVips();
  const TMosaicPicture::TSource& source = TMosaicPictureAccess::Source(picture);
  // For example, 96 / 25.4 gives about 3.78; a ppi of zero or less counts as 96.
  const double res = (ppi > 0 ? ppi : 96) / 25.4;  // pixels per millimetre
  VipsImage* image = vips_image_new();
  vips_image_init_fields(image, source.Width, source.Height, 3, VIPS_FORMAT_UCHAR,
                         VIPS_CODING_NONE, VIPS_INTERPRETATION_sRGB, res, res);
  // The image keeps a bare pointer to the source, so the picture must outlive it.
  if (vips_image_pipelinev(image, VIPS_DEMAND_STYLE_THINSTRIP, nullptr) != 0 ||
      vips_image_generate(image, nullptr, GenerateRows, nullptr,
                          const_cast<TMosaicPicture::TSource*>(&source), nullptr) != 0) {
    g_object_unref(image);
    throw ExportError("Cannot prepare the mosaic picture: " + std::string(vips_error_buffer()));
  }
  // JPEG and TIFF state their resolution in dots per inch.
  vips_image_set_string(image, "resolution-unit", "in");
  return image;
}

void RunVipsSave(VipsImage* image, const std::function<int()>& save, const std::string& what,
                 TProgress& progress) {
  TProgressState state;
  vips_image_set_progress(image, TRUE);
  const gulong handler =
      g_signal_connect(image, "eval", G_CALLBACK(OnEval), &state);

  // The save runs on another thread (libvips spreads it over the core's
  // thread count); this one reports its progress every 100 ms.
  vips_concurrency_set(ThreadCount());
  int result = -1;
  std::string error;
  // Starts below any percentage, so that 0 is reported too.
  int shown = -1;
  RunAside(
      [&] {
        result = save();
        // Copied before the buffer is cleared, so a later failure does not repeat this text.
        if (result != 0) error = vips_error_buffer();
        vips_error_clear();
        vips_thread_shutdown();
      },
      100,
      [&] {
        const int percent = state.Percent.load(std::memory_order_relaxed);
        if (percent != shown) {
          shown = percent;
          progress.Progress(percent);
          progress.Yield();
        }
      });
  g_signal_handler_disconnect(image, handler);
  if (result != 0) {
    error = OneLineVipsError(error);
    throw ExportError(what + (error.empty() ? std::string() : ": " + error));
  }
  // The last poll may have seen less than 100.
  progress.Progress(100);
}

void CommitFile(const fs::path& temp, const fs::path& target) {
  const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  // A file replaced keeps its permissions.
  struct stat st {};
  if (fd >= 0 && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
  // Synced before the rename, so a crash cannot leave the target name on unwritten data.
  if (fd < 0 || ::fsync(fd) != 0) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw ExportError("Cannot write file " + target.string() + ": " + std::strerror(err));
  }
  ::close(fd);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;  // before the clean-up, which may set another
    ::unlink(temp.c_str());
    throw ExportError("Cannot write file " + target.string() + ": " + std::strerror(err));
  }
}

fs::path TemporaryBeside(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random(std::random_device{}());
  fs::path name = target.filename();
  if (name.empty()) name = target.parent_path().filename();
  // MovedAsideName and RestoreMovedAside depend on this layout: "web.tmp-812-0-4711" becomes
  // "web.old-812-0-4711", and the leading pid tells whether its export still runs.
  return target.parent_path() /
         (name.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
          "-" + std::to_string(random() % 100000));
}

}  // namespace zb
