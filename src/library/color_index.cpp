#include "color_index.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>

#include "imaging/image_files.h"
#include "library/signature.h"
#include "foundation/file_io.h"

namespace fs = std::filesystem;

namespace zb {
namespace {

// One photo's result: its signature, nothing (keep the previous picture), or
// the error its loading raised.
struct PhotoResult {
  std::optional<ColorSignature> signature;
  std::exception_ptr error;
};

PhotoResult SignPhoto(const std::string& path, bool reduced) {
  PhotoResult r;
  try {
    TBitmap32 picture;
    LoadPhotoForSignature(picture, path, reduced);
    if (!picture.Empty()) r.signature = ComputeSignature(picture);
  } catch (...) {
    r.error = std::current_exception();
  }
  return r;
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

    // Photos are decoded and signed by workers in order of their numbers;
    // this thread hands out the results one by one, so the records, the log
    // and the progress are those of a plain loop over the list.
    std::vector<PhotoResult> results(static_cast<std::size_t>(n));
    std::vector<std::atomic<bool>> ready(static_cast<std::size_t>(n));
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    const int threads = options.SafeMode ? 0
                        : options.Threads > 0
                            ? options.Threads
                            : int(std::max(1u, std::thread::hardware_concurrency()));
    const auto work = [&] {
      for (int i; !stop && (i = next++) < n;) {
        results[std::size_t(i)] = SignPhoto(photos[std::size_t(i)], options.ReducedDecode);
        ready[std::size_t(i)].store(true, std::memory_order_release);
        ready[std::size_t(i)].notify_one();
      }
    };
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads && t < n; ++t) workers.emplace_back(work);

    ColorSignature current = ComputeSignature(TBitmap32());
    try {
      for (int i = 0; i < n; ++i) {
        if (options.SafeMode) SleepMs(100);
        if (workers.empty()) {
          results[std::size_t(i)] = SignPhoto(photos[std::size_t(i)], options.ReducedDecode);
        } else {
          ready[std::size_t(i)].wait(false, std::memory_order_acquire);
        }
        PhotoResult& r = results[std::size_t(i)];
        if (r.error) std::rethrow_exception(r.error);
        if (options.SafeMode) SleepMs(100);
        if (progress.JobLabelVisible())
          progress.SetJobLabel(" Done Images:" + std::to_string(i) + "/" + std::to_string(n));
        if (r.signature) current = *r.signature;
        info.Records[std::size_t(i)].Signature = current;
        r = PhotoResult{};
        progress.Progress(n > 1 ? i * 100 / (n - 1) : 100);
        progress.Yield();
      }
    } catch (...) {
      stop = true;
      throw;
    }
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
  info.Rotated = std::move(rotated);
  info.RotatedCount = rotatedCount;
}

}  // namespace zb
