// SPDX-License-Identifier: GPL-3.0-or-later
#include "color_index.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <stdexcept>
#include <thread>

#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "imaging/png_codec.h"
#include "imaging/resample.h"
#include "library/signature.h"
#include "library/signature_cache.h"
#include "foundation/file_io.h"
#include "foundation/parallel.h"

namespace fs = std::filesystem;

namespace zb {
namespace {

// One photo's result: its signature, or why it cannot be used; and the
// decoder's warning about a usable photo; with the photo's pixel size for the
// signature cache.
struct PhotoResult {
  std::optional<ColorSignature> signature;
  std::string skipReason;
  std::string warning;
  std::pair<std::int32_t, std::int32_t> size{0, 0};
  bool fromCache = false;
  // The small picture for the signature cache (PNG data) and its side; for
  // a photo found in the cache, the side it holds the picture at.
  std::vector<std::uint8_t> picture;
  int pictureSide = 0;
};

// The reason in a loader's message, without the file name it starts with.
std::string ReasonOf(const std::string& message, const std::string& path) {
  if (message.rfind(path + ": ", 0) == 0) return message.substr(path.size() + 2);
  return message;
}

// Room for the kept pictures, shared by the workers of one index pass.
struct KeepRoom {
  TKeptPictures* keep = nullptr;
  std::atomic<std::size_t> reserved{0};

  // Takes `bytes` of the budget; false when they do not fit.
  bool Reserve(std::size_t bytes) {
    std::size_t now = reserved.load();
    do {
      if (bytes > keep->BudgetBytes || now > keep->BudgetBytes - bytes) return false;
    } while (!reserved.compare_exchange_weak(now, now + bytes));
    return true;
  }
};

// Copies a small picture into the kept pictures while the budget has room.
// Keeping is only a saving: whatever fails here leaves the photo unkept.
void KeepSmall(const TSmallPicture& small, KeepRoom& room, TKeptPictures::TKept& out) {
  const TBitmap32& p = small.Picture;
  const std::size_t pixels = std::size_t(p.Width()) * std::size_t(p.Height());
  if (pixels == 0 || !room.Reserve(pixels * 4)) return;
  TColor32* at = nullptr;
  try {
    at = room.keep->Memory->Allocate(pixels);
  } catch (const std::exception&) {
    at = nullptr;
  }
  if (at) {
    std::memcpy(at, p.Bits(), pixels * 4);
    out = TKeptPictures::TKept{at, p.Width(), p.Height(), small.FullWidth, small.FullHeight};
  } else {
    room.reserved -= pixels * 4;
  }
}

// The small picture the drawing will need from `bytes`, made from the
// signature's picture when the drawing would decode the photo at the same
// scale, else (when asked for) from a second decode of the same bytes. The
// small picture made from the signature's picture is left in `made`.
void KeepPicture(const std::string& path, std::span<const std::uint8_t> bytes,
                 std::pair<std::int32_t, std::int32_t> size, const TBitmap32& picture,
                 int pictureScale, KeepRoom& room, TKeptPictures::TKept& out, TSmallPicture& made) {
  const TKeptPictures& keep = *room.keep;
  if (size.first <= 0 || size.second <= 0) return;
  const int scale = PictureScaleAtLeast(bytes, std::uint32_t(size.first), std::uint32_t(size.second),
                                        SmallPictureDecodeSide(keep.Side));
  if (scale != pictureScale && !keep.DecodeAgain) return;
  try {
    if (scale == pictureScale) {
      made = MakeSmallPicture(picture, size, keep.Side);
      KeepSmall(made, room, out);
    } else {
      KeepSmall(DecodeSmallPicture(bytes, path, keep.Side), room, out);
      TakeJpegWarning();  // the signature's decode has logged its warning
    }
  } catch (const std::exception&) {
    out = TKeptPictures::TKept{};
  }
}

// The small picture of a photo as the signature cache keeps it: PNG data of
// the picture reduced to `side` (`made`, when it has that side already).
// Stored without loss, so that a mosaic drawn from the cache is the one
// drawn from the photos.
std::vector<std::uint8_t> CachePicture(const TBitmap32& picture, std::pair<std::int32_t, std::int32_t> size,
                                       int side, const TSmallPicture& made, int madeSide) {
  const TSmallPicture small =
      !made.Picture.Empty() && madeSide == side ? made : MakeSmallPicture(picture, size, side);
  if (small.Picture.Empty()) return {};
  return EncodePng(small.Picture);
}

// Most pixels a cached small picture may have (its short side is at most a
// few hundred pixels; a panorama's long side a few thousand).
constexpr std::uint64_t kCachedPictureMaxPixels = 16'000'000;

// Whether a small picture kept at `stored` serves the drawing at `side`
// exactly as a decode of the photo would: only at the very side it was
// made at (a picture reduced from a larger one is not the picture reduced
// once from the decode), or when it is the whole photo (a photo no larger
// than that side, decoded at full scale either way).
bool CachedPictureServes(int stored, std::pair<std::int32_t, std::int32_t> size, int side) {
  if (stored <= 0 || side <= 0) return false;
  const int shortSide = std::min(size.first, size.second);
  return stored == side || (shortSide > 0 && shortSide <= stored);
}

PhotoResult SignPhoto(const std::string& path, bool reduced, bool wantSize, KeepRoom* room,
                      TKeptPictures::TKept* kept, int cacheSide, std::atomic<std::int64_t>* cacheRoom) {
  PhotoResult r;
  try {
    // The file is read once for the signature, its pixel size and the kept
    // picture.
    std::vector<std::uint8_t> bytes;
    TBitmap32 picture;
    int scale = 1;
    if (ReadPictureFile(path, bytes))
      scale = reduced ? DecodePicture32AtLeast(picture, bytes, path, kSignatureDecodeSide)
                      : DecodePicture32AtLeast(picture, bytes, path, 1, 1);
    r.warning = TakeJpegWarning();
    std::error_code ec;
    if (!picture.Empty()) {
      r.signature = ComputeSignature(picture);
      const bool keep = room != nullptr;
      if (wantSize || keep) r.size = PhotoPixelSize(bytes);
      TSmallPicture made;
      if (keep) KeepPicture(path, bytes, r.size, picture, scale, *room, *kept, made);
      // Pictures beyond the room the cache has for them would be dropped
      // at the end of the pass: none is made.
      if (wantSize && cacheSide > 0 && r.warning.empty() && cacheRoom->load(std::memory_order_relaxed) > 0) {
        r.picture = CachePicture(picture, r.size, cacheSide, made, keep ? room->keep->Side : 0);
        r.pictureSide = r.picture.empty() ? 0 : cacheSide;
        *cacheRoom -= std::int64_t(r.picture.size());
      }
    } else if (!fs::exists(path, ec))
      r.skipReason = "file not found";
    else
      r.skipReason = "not a picture of a type this program reads";
  } catch (const std::exception& e) {
    r.skipReason = ReasonOf(e.what(), path);
    if (r.skipReason.empty()) r.skipReason = "cannot be read";
  }
  return r;
}

// Names the way signatures are made, so that the cache never hands out a
// signature made another way: the decode scale, and the signatures of two
// fixed pictures (grey and coloured ramps), which change whenever the
// signature arithmetic does.
std::string SignatureMethod(bool reduced) {
  TBitmap32 grey(64, 64), colour(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int v = (y / 8 * 8 + x / 8) * 4 + (x + y) % 4;
      grey.SetPixel(x, y, Color32(v, v, v));
      colour.SetPixel(x, y, Color32(v, 255 - v, (v * 7 + y) % 256));
    }
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (const TBitmap32* p : {&grey, &colour})
    for (std::int32_t v : ComputeSignature(*p).Values)
      for (int b = 0; b < 4; ++b) h = (h ^ ((std::uint32_t(v) >> (8 * b)) & 0xFF)) * 1099511628211ull;
  char text[64];
  std::snprintf(text, sizeof text, "%s-%d/%016llx", reduced ? "reduced" : "full",
                reduced ? kSignatureDecodeSide : 0, static_cast<unsigned long long>(h));
  return text;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

template <class Record>
std::string Table(std::int32_t count, const std::vector<Record>& records) {
  std::string bytes(4 + std::size_t(count) * sizeof(Record), '\0');
  std::memcpy(bytes.data(), &count, 4);
  if (count > 0) std::memcpy(bytes.data() + 4, records.data(), std::size_t(count) * sizeof(Record));
  return bytes;
}

// Count and records of a table file; refuses a count that does not match the
// file's size or exceeds `room`.
template <class Record>
std::int32_t ReadTable(const fs::path& file, std::vector<Record>& records, std::int64_t room) {
  const std::runtime_error corrupt("File contains no data or corrupt file " + file.string());
  TInputFile in(file, 4 + std::uint64_t(room) * sizeof(Record));
  std::int32_t count = 0;
  if (in.Read(&count, 4) != 4 || count < 0 || count > room ||
      in.Size() != 4 + std::uint64_t(count) * sizeof(Record))
    throw corrupt;
  std::vector<Record> loaded(static_cast<std::size_t>(count));
  in.ReadExactly(loaded.data(), loaded.size() * sizeof(Record));
  records = std::move(loaded);
  return count;
}

}  // namespace

TColor32* TPixelBlocks::Allocate(std::size_t pixels) {
  constexpr std::size_t kBlockBytes = std::size_t(32) << 20;
  const std::size_t bytes = (pixels * sizeof(TColor32) + 63) / 64 * 64;
  if (bytes == 0) return nullptr;
  std::lock_guard lock(mutex_);
  if (blocks_.empty() || blocks_.back().bytes - blocks_.back().used < bytes) {
    // Blocks grow from 1 MiB to 32 MiB, so a small library maps little.
    const std::size_t grown = blocks_.empty() ? std::size_t(1) << 20
                                              : std::min(kBlockBytes, blocks_.back().bytes * 2);
    const std::size_t size = std::max(grown, bytes);
    // The pages are made by the mapping, at once, instead of by a fault at
    // the first touch of each.
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    blocks_.push_back({base, size, 0});
  }
  Block& b = blocks_.back();
  TColor32* p = reinterpret_cast<TColor32*>(static_cast<char*>(b.base) + b.used);
  b.used += bytes;
  return p;
}

void TPixelBlocks::Clear() {
  std::lock_guard lock(mutex_);
  for (const Block& b : blocks_) ::munmap(b.base, b.bytes);
  blocks_.clear();
}

TSmallPicture TKeptPictures::TKept::Small() const {
  TSmallPicture s{TBitmap32(Width, Height), FullWidth, FullHeight};
  if (!s.Picture.Empty())
    std::memcpy(s.Picture.Bits(), Pixels, std::size_t(Width) * std::size_t(Height) * 4);
  return s;
}

TSmallPicture TKeptPictures::FromCache(int photo) const {
  if (!Cache || photo < 0 || std::size_t(photo) >= Cached.size()) return {};
  const TCachedRef& ref = Cached[std::size_t(photo)];
  if (ref.Key.Path.empty()) return {};
  const std::vector<std::uint8_t> png = Cache->Picture(ref.Key, ref.Side);
  if (png.empty()) return {};
  try {
    TBitmap32 stored;
    DecodePng(png, stored, kCachedPictureMaxPixels, "cached picture");
    const int shortSide = std::min(stored.Width(), stored.Height());
    // The picture as it was made: at its side, or the whole photo.
    if (shortSide != ref.Side && shortSide != std::min(ref.Width, ref.Height)) return {};
    return MakeSmallPicture(stored, {ref.Width, ref.Height}, Side);
  } catch (const std::exception&) {
    return {};
  }
}

int SmallPictureSide(int cellWidth, int cellHeight) {
  return 2 * std::max({cellWidth, cellHeight, 1});
}

int SmallPictureDecodeSide(int side) { return std::max(side, kSignatureDecodeSide); }

TSmallPicture MakeSmallPicture(const TBitmap32& decoded, std::pair<std::int32_t, std::int32_t> fullSize,
                               int side) {
  TSmallPicture small;
  const int w = decoded.Width(), h = decoded.Height();
  if (w <= 0 || h <= 0) return small;
  // The header's size turned as the decoder turned the picture.
  auto [fw, fh] = fullSize;
  if (fw <= 0 || fh <= 0) fw = w, fh = h;
  if ((fw > fh && w < h) || (fw < fh && w > h)) std::swap(fw, fh);
  small.FullWidth = fw;
  small.FullHeight = fh;
  const int shortSide = std::min(w, h);
  side = std::max(side, 1);
  if (shortSide <= side) {
    small.Picture = decoded;
    return small;
  }
  // The long side scaled as the short one, rounded to nearest.
  const auto scaled = [&](int v) {
    return int(std::max<std::int64_t>(side, (std::int64_t(v) * side * 2 + shortSide) / (2 * shortSide)));
  };
  Resize32(decoded, small.Picture, w == shortSide ? side : scaled(w), h == shortSide ? side : scaled(h));
  return small;
}

TSmallPicture DecodeSmallPicture(std::span<const std::uint8_t> bytes, const fs::path& path, int side) {
  TBitmap32 decoded;
  DecodePicture32AtLeast(decoded, bytes, path, SmallPictureDecodeSide(side));
  return MakeSmallPicture(decoded, PhotoPixelSize(bytes), side);
}

int TLibInfo::SkippedCount() const {
  int n = 0;
  for (int i = 0; i < PhotoCount && std::size_t(i) < SkipReasons.size(); ++i)
    n += SkipReasons[std::size_t(i)].empty() ? 0 : 1;
  return n;
}

void LoadPhotoForSignature(TBitmap32& bitmap, const fs::path& path, bool reduced) {
  if (!reduced) {
    LoadImageFile32(bitmap, path);
    return;
  }
  LoadImageFile32AtLeast(bitmap, path, kSignatureDecodeSide);
}

namespace {

// Signatures the cache already holds, taken from it without their small
// pictures straight into the records; only the other photos are decoded.
struct TCacheLookup {
  struct Hit {
    std::pair<std::int32_t, std::int32_t> size{0, 0};
    std::int32_t pictureSide = 0;
    bool found = false;
  };
  std::vector<Hit> hits;
  std::vector<TPhotoKey> keys;  // by photo; empty without a usable cache
  std::shared_ptr<TSignatureCache> cache;
};

TCacheLookup LookUpCache(TLibInfo& info, const std::vector<std::string>& photos, TProgress& progress,
                         const TIndexOptions& options) {
  const int n = int(photos.size());
  TCacheLookup found;
  found.hits.resize(static_cast<std::size_t>(n));
  if (!options.UseCache) return found;
  found.cache = std::make_shared<TSignatureCache>(
      options.CacheFile.empty() ? DefaultSignatureCacheFile() : options.CacheFile,
      SignatureMethod(options.ReducedDecode), [&](const std::string& line) { progress.Log(line); },
      options.CacheLimitBytes, options.CacheWaitMs);
  TSignatureCache& cache = *found.cache;
  if (!cache.Usable()) return found;
  // The files are examined on all threads, the rows looked up here.
  std::vector<TPhotoKey>& keys = found.keys;
  keys.resize(std::size_t(n));
  ParallelFor(n, 256, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t i = begin; i < end; ++i) keys[std::size_t(i)] = PhotoKeyOf(photos[std::size_t(i)]);
  });
  for (std::size_t i = 0; i < std::size_t(n) && cache.Usable(); ++i) {
    if (const auto hit = cache.Find(keys[i])) {
      info.Records[i].Signature = hit->Signature;
      found.hits[i] = {{hit->Width, hit->Height}, hit->PictureSide, true};
    }
  }
  return found;
}

// The pictures the drawing will need: in memory while the budget lasts,
// and in the cache.
class TKeeping {
 public:
  TKeeping(TKeptPictures* keep, int n, bool wantSize) : keep_(keep) {
    if (!keep_) return;
    keep_->Clear();
    if (keep_->Side > 0 && keep_->BudgetBytes > 0) {
      keep_->Pictures.resize(std::size_t(n));
      keepRoom_.keep = keep_;
      room_ = &keepRoom_;
    }
    if (wantSize && keep_->Side > 0) keep_->Cached.resize(std::size_t(n));
  }
  TKeeping(const TKeeping&) = delete;
  TKeeping& operator=(const TKeeping&) = delete;

  KeepRoom* Room() { return room_; }
  TKeptPictures::TKept* KeptOf(int i) { return room_ ? &keep_->Pictures[std::size_t(i)] : nullptr; }
  // Notes a photo whose small picture the cache holds (or will, once its
  // row is written) at the drawing's side.
  bool NoteCached(int i, const PhotoResult& r, const std::vector<TPhotoKey>& keys) {
    if (keep_ && !keep_->Cached.empty() && CachedPictureServes(r.pictureSide, r.size, keep_->Side)) {
      keep_->Cached[std::size_t(i)] = {keys[std::size_t(i)], r.size.first, r.size.second, r.pictureSide};
      ++keep_->CachedCount;
      return true;
    }
    return false;
  }
  // After the last row went to the cache: the drawing reads the pictures
  // written there, and counts those kept in memory.
  void Finish(const std::shared_ptr<TSignatureCache>& cache, TLibInfo& info) {
    if (keep_ && keep_->CachedCount > 0 && cache->Usable())
      keep_->Cache = cache;
    else if (keep_) {
      keep_->Cached.clear();
      keep_->Cached.shrink_to_fit();
      keep_->CachedCount = 0;
      info.CachedPictures = 0;
    }
    if (room_) {
      for (const TKeptPictures::TKept& k : keep_->Pictures)
        if (k.Width > 0) {
          ++keep_->Count;
          keep_->Bytes += std::size_t(k.Width) * std::size_t(k.Height) * 4;
        }
    }
  }

 private:
  TKeptPictures* keep_;
  KeepRoom keepRoom_;
  KeepRoom* room_ = nullptr;
};

}  // namespace

void BuildIndex(TLibInfo& info, const std::vector<std::string>& photos, TProgress& progress,
                const TIndexOptions& options) {
  progress.Log("Initalize image lib.............Start");
  progress.ShowJobLabel(true);
  const int n = int(photos.size());
  if (n > 0) {
    info.PhotoCount = n;
    info.Records.assign(std::size_t(n), LibInfoRecord{});
    info.CachedSignatures = info.CachedPictures = 0;
    const TCacheLookup found = LookUpCache(info, photos, progress, options);
    const std::vector<TPhotoKey>& keys = found.keys;
    const std::shared_ptr<TSignatureCache>& cache = found.cache;
    const bool wantSize = cache && cache->Usable();
    TKeeping keeping(options.Keep, n, wantSize);
    const int cacheSide = std::min(options.CachePictureSide, kSignatureDecodeSide);
    std::atomic<std::int64_t> cacheRoom{wantSize ? cache->PictureRoom(n) : 0};

    // Photos are decoded and signed on other threads, ahead of this one,
    // which takes the results in order of the photos' numbers: the records,
    // the log and the progress are those of a plain loop over the list. A
    // photo whose signature comes from the cache is not decoded.
    const int threads = options.SafeMode ? 1 : options.Threads > 0 ? options.Threads : ThreadCount();
    constexpr std::int64_t kChunk = 16;
    const std::int64_t window = std::max(16, 16 * threads);
    std::vector<PhotoResult> ring(std::size_t(std::min<std::int64_t>(n, kChunk * window)));
    TPreparedInOrder prepared(
        n, kChunk, window,
        [&](std::int64_t i) {
          PhotoResult& r = ring[std::size_t(i) % ring.size()];
          if (const TCacheLookup::Hit& hit = found.hits[std::size_t(i)]; hit.found) {
            r = PhotoResult{};
            r.signature = info.Records[std::size_t(i)].Signature;
            r.size = hit.size;
            r.pictureSide = hit.pictureSide;
            r.fromCache = true;
          } else {
            r = SignPhoto(photos[std::size_t(i)], options.ReducedDecode, wantSize, keeping.Room(),
                          keeping.KeptOf(int(i)), cacheSide, &cacheRoom);
          }
        },
        threads);
    // New rows go to the cache in batches on this thread, while the other
    // threads decode the photos ahead.
    constexpr std::size_t kBatch = 1024;
    std::vector<std::pair<TPhotoKey, TCachedSignature>> fresh;

    const ColorSignature black = ComputeSignature(TBitmap32());
    info.SkipReasons.assign(std::size_t(n), std::string());
    progress.Stage("Indexing photos", n);
    for (int i = 0; i < n; ++i) {
      if (options.SafeMode) SleepMs(100);
      prepared.Await(i);
      PhotoResult& r = ring[std::size_t(i) % ring.size()];
      const std::string& path = photos[std::size_t(i)];
      if (!r.skipReason.empty()) {
        progress.Log("Skipped photo: " + path + ": " + r.skipReason);
        info.SkipReasons[std::size_t(i)] = r.skipReason;
      } else if (!r.warning.empty()) {
        progress.Log("Warning: " + path + ": " + r.warning);
      }
      if (options.SafeMode) SleepMs(100);
      if (progress.JobLabelVisible())
        progress.SetJobLabel(" Done Images:" + std::to_string(i) + "/" + std::to_string(n));
      info.Records[std::size_t(i)].Signature = r.signature ? *r.signature : black;
      // A photo with a decoder warning is signed again each time, so that
      // its warning is logged each time.
      if (r.fromCache) {
        ++info.CachedSignatures;
        if (keeping.NoteCached(i, r, keys)) ++info.CachedPictures;
      } else if (wantSize && r.signature && r.warning.empty() && !keys[std::size_t(i)].Path.empty()) {
        keeping.NoteCached(i, r, keys);
        fresh.push_back({keys[std::size_t(i)], TCachedSignature{*r.signature, r.size.first, r.size.second,
                                                                 r.pictureSide, std::move(r.picture)}});
        if (fresh.size() >= kBatch) cache->Add(std::exchange(fresh, {}));
      }
      r = PhotoResult{};
      progress.Progress(n > 1 ? i * 100 / (n - 1) : 100);
      progress.Step(i + 1);
      progress.Yield();
    }
    // The last rows and the use marks and the limit, then the pictures kept.
    if (cache) cache->Store(fresh);
    keeping.Finish(cache, info);
  }
  progress.ShowJobLabel(false);
  progress.Progress(0);
  progress.Log("Initalize image lib.............Done");
}

void SaveIndex(const TLibInfo& info, const fs::path& projectPath) {
  WriteFileBytes(projectPath / "LibInfo.cls", Table(info.PhotoCount, info.Records));
  WriteFileBytes(projectPath / "LibInfo_R.cls", Table(info.RotatedCount, info.Rotated));
}

bool PhotoReadable(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec) && ::access(path.c_str(), R_OK) == 0;
}

void MarkUnreadable(TLibInfo& info, int photo) {
  if (photo < 0) return;
  if (info.SkipReasons.size() <= std::size_t(photo)) info.SkipReasons.resize(std::size_t(photo) + 1);
  info.SkipReasons[std::size_t(photo)] = "the file is missing or cannot be read";
}

void LoadIndex(TLibInfo& info, const fs::path& projectPath, const std::vector<std::string>* photos) {
  // Both files are read before the tables change, so a damaged file leaves
  // the index as it was.
  std::vector<LibInfoRecord> records;
  std::vector<RotatedInfoRecord> rotated;
  const std::int32_t count = ReadTable(projectPath / "LibInfo.cls", records, kMaxIndexPhotos);
  const std::int32_t rotatedCount = ReadTable(projectPath / "LibInfo_R.cls", rotated, kRotatedRoom);
  info.Records = std::move(records);
  info.PhotoCount = count;
  info.SkipReasons.clear();
  info.Rotated = std::move(rotated);
  info.RotatedCount = rotatedCount;
  if (photos)
    for (int i = 0; i < count && std::size_t(i) < photos->size(); ++i)
      if (!PhotoReadable((*photos)[std::size_t(i)])) MarkUnreadable(info, i);
}

}  // namespace zb
