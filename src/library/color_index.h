// SPDX-License-Identifier: GPL-3.0-or-later
// The colour index of a project's cell photos: one record per line of the
// cell image list with the photo's signature and its use count, kept with
// the project in LibInfo.cls and LibInfo_R.cls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "imaging/bitmap32.h"
#include "library/color_signature.h"
#include "library/signature_cache.h"
#include "foundation/progress.h"

namespace zb {

struct LibInfoRecord {
  std::uint8_t Reserved[8] = {};
  std::int32_t UseCount = 0;  // cells of the current project that show the photo
  ColorSignature Signature;
};
static_assert(sizeof(LibInfoRecord) == 356);

// Signatures of a photo turned in 15 degree steps; never filled here, only
// carried through the project files.
struct RotatedInfoRecord {
  std::uint8_t Reserved[12] = {};
  ColorSignature Signatures[24];
};
static_assert(sizeof(RotatedInfoRecord) == 8268);

// Room of the rotated table; a LibInfo_R.cls counting more is damaged.
constexpr std::int32_t kRotatedRoom = 201;
// Most photos a saved index (LibInfo.cls) may hold: 356 MiB of records.
constexpr std::int32_t kMaxIndexPhotos = std::int32_t(1) << 20;

class TLibInfo {
 public:
  // Record i belongs to line i of the cell image list. The table grows with
  // the list; readers stop at PhotoCount.
  std::vector<LibInfoRecord> Records;
  std::int32_t PhotoCount = 0;
  std::vector<RotatedInfoRecord> Rotated;
  std::int32_t RotatedCount = 0;

  // Why photo i could not be used ("file not found", a decoder's error...);
  // empty for a usable photo. Filled by BuildIndex; a loaded index marks
  // the photos whose files cannot be read (LoadIndex with the photo list).
  std::vector<std::string> SkipReasons;
  bool Usable(int photo) const {
    return photo < 0 || std::size_t(photo) >= SkipReasons.size() ||
           SkipReasons[std::size_t(photo)].empty();
  }
  int SkippedCount() const;
  // Of the last BuildIndex: signatures that came from the signature cache,
  // and photos whose small picture the drawing can read from there.
  int CachedSignatures = 0, CachedPictures = 0;

  std::int32_t& UseCount(int photo) { return Records.at(std::size_t(photo)).UseCount; }
  std::int32_t UseCount(int photo) const { return Records.at(std::size_t(photo)).UseCount; }
  const ColorSignature& Signature(int photo) const {
    return Records.at(std::size_t(photo)).Signature;
  }
};

// A photo's small picture: the decoded photo reduced once with the halftone
// stretch so that its short side is `side` pixels (never enlarged), and the
// photo's full pixel size as its owner sees it (orientation applied). The
// drawing makes each cell's working picture from it.
struct TSmallPicture {
  TBitmap32 Picture;
  int FullWidth = 0, FullHeight = 0;
};
// The short side of the small pictures for cells of cellWidth x cellHeight:
// twice the cell's long side, so that a cropped picture of either
// orientation still holds twice the cell in each direction.
int SmallPictureSide(int cellWidth, int cellHeight);
// The side small pictures of `side` are decoded at least at: the signature's
// own decode when that is large enough, so one decode serves both.
int SmallPictureDecodeSide(int side);
// The small picture of a decoded photo. `fullSize`: the photo's pixel size
// as its header gives it (before any orientation tag; (0, 0) when unknown),
// turned here to the decoded picture's orientation.
TSmallPicture MakeSmallPicture(const TBitmap32& decoded, std::pair<std::int32_t, std::int32_t> fullSize,
                               int side);
// The small picture of a picture file's bytes, decoded at the smallest JPEG
// scale that keeps SmallPictureDecodeSide(side) (`path` names the file in
// messages). Empty for content that is neither JPEG nor BMP.
TSmallPicture DecodeSmallPicture(std::span<const std::uint8_t> bytes, const std::filesystem::path& path,
                                 int side);

// The small pictures of the photos, kept by the index pass so that the
// drawing decodes no photo again. The caller names the side of the small
// pictures and a memory budget; the index keeps in memory the small pictures
// of the photos it decodes while they fit the budget, and notes the photos
// whose small picture the signature cache holds at that side, which the
// drawing reads from there one by one (FromCache): a second project from
// the same photos holds no picture in memory it does not draw. A small
// picture made from a decode, or read from the cache, is exactly what
// DecodeSmallPicture gives for the file.
//
// It is made from the picture the signature is made from when the drawing
// would decode the photo at the same scale (always, for small pictures of
// up to kSignatureDecodeSide pixels). At another scale a picture is kept only
// with DecodeAgain: a second decode of the file's bytes. The entropy decoding
// of a JPEG costs about the same at every scale, so that second decode of
// every photo costs more than the drawing's decodes of the photos it shows.
//
// The pixels live in large blocks whose pages are made when the block is
// mapped: touched one page at a time, the memory of every kept picture would
// cost a page fault per 4 KiB, which on some virtual machines costs a fifth
// of a decode.
class TPixelBlocks {
 public:
  TPixelBlocks() = default;
  ~TPixelBlocks() { Clear(); }
  TPixelBlocks(const TPixelBlocks&) = delete;
  TPixelBlocks& operator=(const TPixelBlocks&) = delete;

  // Room for `pixels` pixels, null when no memory can be had. Safe to call
  // from several threads.
  TColor32* Allocate(std::size_t pixels);
  void Clear();

 private:
  struct Block {
    void* base = nullptr;
    std::size_t bytes = 0, used = 0;
  };
  std::vector<Block> blocks_;
  std::mutex mutex_;
};

struct TKeptPictures {
  int Side = 0;  // short side of the small pictures; 0: keep nothing
  std::size_t BudgetBytes = 0;
  bool DecodeAgain = false;

  struct TKept {
    const TColor32* Pixels = nullptr;
    int Width = 0, Height = 0;  // 0 when nothing is kept
    int FullWidth = 0, FullHeight = 0;
    // The small picture as a picture of its own.
    TSmallPicture Small() const;
  };
  // By photo number; filled by BuildIndex.
  std::vector<TKept> Pictures;
  std::size_t Bytes = 0;  // the pixels kept
  int Count = 0;          // photos kept
  std::unique_ptr<TPixelBlocks> Memory = std::make_unique<TPixelBlocks>();

  // The signature cache's small pictures: the photos whose picture it holds
  // at Side (an empty key for the others), with their pixel sizes as
  // PhotoPixelSize gives them.
  struct TCachedRef {
    TPhotoKey Key;
    std::int32_t Width = 0, Height = 0;
    std::int32_t Side = 0;  // the side the cache made the picture at
  };
  std::shared_ptr<TSignatureCache> Cache;
  std::vector<TCachedRef> Cached;
  int CachedCount = 0;  // photos whose picture the cache holds
  // The small picture of `photo` read from the signature cache now; empty
  // when the cache does not hold it (any more), or holds a damaged one.
  // Safe to call from several threads.
  TSmallPicture FromCache(int photo) const;

  // The kept picture of `photo`, or null.
  const TKept* Find(int photo) const {
    return photo >= 0 && std::size_t(photo) < Pictures.size() &&
                   Pictures[std::size_t(photo)].Width > 0
               ? &Pictures[std::size_t(photo)]
               : nullptr;
  }
  // Frees every picture; the rule and the budget stay.
  void Clear() {
    Pictures.clear();
    Pictures.shrink_to_fit();
    Memory->Clear();
    Bytes = 0;
    Count = 0;
    Cache.reset();
    Cached.clear();
    Cached.shrink_to_fit();
    CachedCount = 0;
  }
};

struct TIndexOptions {
  bool SafeMode = false;   // wait 100 ms before and after loading each photo
  int Threads = 0;         // workers for decoding and signing; 0 = one per core
  bool ReducedDecode = true;  // decode large JPEGs at 1/2, 1/4 or 1/8 scale
  // Take signatures from the signature cache and keep new ones there.
  bool UseCache = true;
  std::filesystem::path CacheFile;  // empty: DefaultSignatureCacheFile()
  // Where to keep the pictures the drawing will need; null keeps none.
  TKeptPictures* Keep = nullptr;
  // The short side of the small pictures the signature cache keeps of the
  // photos it signs (at most kSignatureDecodeSide); 0 keeps none.
  int CachePictureSide = 0;
  // The size the signature cache may reach; beyond it the small pictures of
  // the least recently used photos are dropped, then those photos.
  std::int64_t CacheLimitBytes = std::int64_t(256) << 20;
  // How long a cache another program is writing is waited for, per try.
  int CacheWaitMs = kSignatureCacheWaitMs;
};

// Loads a photo for its signature: large JPEGs at the smallest libjpeg scale
// that keeps both sides at least kSignatureDecodeSide pixels. Leaves the
// bitmap unchanged for a missing or unrecognised file, as the loaders do.
constexpr int kSignatureDecodeSide = 256;
void LoadPhotoForSignature(TBitmap32& bitmap, const std::filesystem::path& path, bool reduced);

// Fills the index for `photos` ("Initalize image lib"): record i gets the
// signature of photo i. A photo that cannot be used (missing, of no type the
// loaders read by its content, damaged, or failing while decoding) is marked in
// SkipReasons, gets a black signature and the log line "Skipped photo: " +
// path + ": " + reason; the render then never places it. A JPEG whose data
// ends early is usable (its missing rows grey) and its warning is logged.
// Use counts start at 0. An empty list changes nothing. With the cache, a
// photo whose path, size and modification time are known there is not
// decoded; the records and the log are the same (but for a line when the
// cache cannot be used).
void BuildIndex(TLibInfo& info, const std::vector<std::string>& photos, TProgress& progress,
                const TIndexOptions& options = {});

// LibInfo.cls and LibInfo_R.cls in `projectPath`.
void SaveIndex(const TLibInfo& info, const std::filesystem::path& projectPath);
// Raises std::runtime_error naming the file when one is missing, or damaged
// (its count does not fit its size).
// With `photos` (the cell image list), a photo whose file is gone or cannot
// be read gets a skip reason, so no tool offers it.
void LoadIndex(TLibInfo& info, const std::filesystem::path& projectPath,
               const std::vector<std::string>* photos = nullptr);
// True when `path` is a regular file this process may read.
bool PhotoReadable(const std::string& path);
// Gives photo `photo` the skip reason "cannot be read" (growing the table).
void MarkUnreadable(TLibInfo& info, int photo);

}  // namespace zb
