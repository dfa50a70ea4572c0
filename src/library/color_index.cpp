#include "color_index.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <stdexcept>
#include <thread>

#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "library/signature.h"
#include "library/signature_cache.h"
#include "foundation/file_io.h"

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
};

// The reason in a loader's message, without the file name it starts with.
std::string ReasonOf(const std::string& message, const std::string& path) {
  if (message.rfind(path + ": ", 0) == 0) return message.substr(path.size() + 2);
  return message;
}

PhotoResult SignPhoto(const std::string& path, bool reduced, bool wantSize) {
  PhotoResult r;
  try {
    TBitmap32 picture;
    LoadPhotoForSignature(picture, path, reduced);
    r.warning = TakeJpegWarning();
    std::error_code ec;
    if (!picture.Empty()) {
      r.signature = ComputeSignature(picture);
      if (wantSize) r.size = PhotoPixelSize(path);
    } else if (!fs::exists(path, ec))
      r.skipReason = "file not found";
    else
      r.skipReason = "not a JPEG or BMP picture";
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
  const std::string bytes = ReadFileBytes(file);
  std::int32_t count = 0;
  if (bytes.size() >= 4) std::memcpy(&count, bytes.data(), 4);
  if (bytes.size() < 4 || count < 0 || count > room ||
      bytes.size() != 4 + std::size_t(count) * sizeof(Record))
    throw std::runtime_error("File contains no data or corrupt file " + file.string());
  std::vector<Record> loaded(static_cast<std::size_t>(count));
  if (count > 0) std::memcpy(loaded.data(), bytes.data() + 4, std::size_t(count) * sizeof(Record));
  records = std::move(loaded);
  return count;
}

}  // namespace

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

void BuildIndex(TLibInfo& info, const std::vector<std::string>& photos, TProgress& progress,
                const TIndexOptions& options) {
  progress.Log("Initalize image lib.............Start");
  progress.ShowJobLabel(true);
  const int n = int(photos.size());
  if (n > 0) {
    info.PhotoCount = n;
    info.Records.assign(std::size_t(n), LibInfoRecord{});

    // Signatures the cache already holds are taken from it; only the other
    // photos are decoded.
    std::vector<PhotoResult> results(static_cast<std::size_t>(n));
    std::vector<TPhotoKey> keys;
    std::unique_ptr<TSignatureCache> cache;
    if (options.UseCache) {
      cache = std::make_unique<TSignatureCache>(
          options.CacheFile.empty() ? DefaultSignatureCacheFile() : options.CacheFile,
          SignatureMethod(options.ReducedDecode), [&](const std::string& line) { progress.Log(line); });
      if (cache->Usable()) {
        keys.resize(std::size_t(n));
        for (std::size_t i = 0; i < std::size_t(n) && cache->Usable(); ++i) {
          keys[i] = PhotoKeyOf(photos[i]);
          if (const auto hit = cache->Find(keys[i])) {
            results[i].signature = hit->Signature;
            results[i].size = {hit->Width, hit->Height};
            results[i].fromCache = true;
          }
        }
      }
    }
    const bool wantSize = cache && cache->Usable();
    std::vector<std::pair<TPhotoKey, TCachedSignature>> fresh;

    // Photos are decoded and signed by workers in order of their numbers;
    // this thread hands out the results one by one, so the records, the log
    // and the progress are those of a plain loop over the list.
    std::vector<std::atomic<bool>> ready(static_cast<std::size_t>(n));
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    const int threads = options.SafeMode ? 0
                        : options.Threads > 0
                            ? options.Threads
                            : int(std::max(1u, std::thread::hardware_concurrency()));
    const auto work = [&] {
      for (int i; !stop && (i = next++) < n;) {
        if (!results[std::size_t(i)].fromCache)
          results[std::size_t(i)] = SignPhoto(photos[std::size_t(i)], options.ReducedDecode, wantSize);
        ready[std::size_t(i)].store(true, std::memory_order_release);
        ready[std::size_t(i)].notify_one();
      }
    };
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads && t < n; ++t) workers.emplace_back(work);

    const ColorSignature black = ComputeSignature(TBitmap32());
    info.SkipReasons.assign(std::size_t(n), std::string());
    try {
      for (int i = 0; i < n; ++i) {
        if (options.SafeMode) SleepMs(100);
        if (workers.empty()) {
          if (!results[std::size_t(i)].fromCache)
            results[std::size_t(i)] = SignPhoto(photos[std::size_t(i)], options.ReducedDecode, wantSize);
        } else {
          ready[std::size_t(i)].wait(false, std::memory_order_acquire);
        }
        PhotoResult& r = results[std::size_t(i)];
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
        if (wantSize && r.signature && !r.fromCache && r.warning.empty() &&
            !keys[std::size_t(i)].Path.empty())
          fresh.push_back({keys[std::size_t(i)], TCachedSignature{*r.signature, r.size.first, r.size.second}});
        r = PhotoResult{};
        progress.Progress(n > 1 ? i * 100 / (n - 1) : 100);
        progress.Yield();
      }
    } catch (...) {
      stop = true;
      throw;
    }
    if (cache) cache->Store(fresh);
  }
  progress.ShowJobLabel(false);
  progress.Progress(0);
  progress.Log("Initalize image lib.............Done");
}

void SaveIndex(const TLibInfo& info, const fs::path& projectPath) {
  WriteFileBytes(projectPath / "LibInfo.cls", Table(info.PhotoCount, info.Records));
  WriteFileBytes(projectPath / "LibInfo_R.cls", Table(info.RotatedCount, info.Rotated));
}

void LoadIndex(TLibInfo& info, const fs::path& projectPath) {
  // Both files are read before the tables change, so a damaged file leaves
  // the index as it was.
  std::vector<LibInfoRecord> records;
  std::vector<RotatedInfoRecord> rotated;
  const std::int32_t count = ReadTable(projectPath / "LibInfo.cls", records, INT32_MAX);
  const std::int32_t rotatedCount = ReadTable(projectPath / "LibInfo_R.cls", rotated, kRotatedRoom);
  info.Records = std::move(records);
  info.PhotoCount = count;
  info.SkipReasons.clear();
  info.Rotated = std::move(rotated);
  info.RotatedCount = rotatedCount;
}

}  // namespace zb
