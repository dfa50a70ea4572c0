// SPDX-License-Identifier: GPL-3.0-or-later
// The signature cache: photo signatures and small pictures kept between
// projects in an SQLite file in the user's cache folder, keyed by the
// photo's absolute path, size, modification and change times. A second
// project from the same photos takes their signatures, and the pictures the
// drawing starts from, from here instead of decoding them. Every row carries
// a checksum of its values; a row that fails it is not used (and is signed
// again). The file stays within a size limit by dropping the least recently
// used photos. A cache that is damaged is rebuilt, one that is locked or
// cannot be opened is left alone; either way the index is built as without
// it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library/color_signature.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zb {

// $XDG_CACHE_HOME/zorbel/signatures.sqlite, else ~/.cache/zorbel/...; empty
// when neither variable is set.
std::filesystem::path DefaultSignatureCacheFile();

// How a photo file is known to the cache: absolute path, size in bytes,
// modification and change (status) times in nanoseconds; a file written
// again changes its change time even when its modification time is set
// back. Empty path when the file cannot be examined (it is then never looked
// up or stored).
struct TPhotoKey {
  std::string Path;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::int64_t ChangedNs = 0;
};
TPhotoKey PhotoKeyOf(const std::filesystem::path& file);

// Width and height of a picture file from its header (JPEG and BMP read
// here, the others through libvips); (0, 0) when the file is no picture or
// its header is damaged.
std::pair<std::int32_t, std::int32_t> PhotoPixelSize(const std::filesystem::path& file);
// The same from the bytes of such a file (or its first part).
std::pair<std::int32_t, std::int32_t> PhotoPixelSize(std::span<const std::uint8_t> bytes);

struct TCachedSignature {
  ColorSignature Signature;
  std::int32_t Width = 0, Height = 0;  // as PhotoPixelSize gives them
  // The photo's small picture (PNG data) and its short side; 0 and empty
  // when none is kept.
  std::int32_t PictureSide = 0;
  std::vector<std::uint8_t> Picture;
};

class TSignatureCache {
 public:
  // Opens (or creates) the cache file. `method` names how signatures are
  // made (decode scale, signature version): entries made another way are
  // not reused. Problems are reported through `log` as single lines.
  // `limitBytes`: the size the stored rows may reach.
  TSignatureCache(const std::filesystem::path& file, std::string method,
                  std::function<void(const std::string&)> log,
                  std::int64_t limitBytes = std::int64_t(256) << 20);
  ~TSignatureCache();
  TSignatureCache(const TSignatureCache&) = delete;
  TSignatureCache& operator=(const TSignatureCache&) = delete;

  bool Usable() const { return db_ != nullptr; }
  // The stored signature of a photo whose key matches exactly and whose row
  // passes its checksum (a row that fails is logged); the row counts as
  // used now.
  std::optional<TCachedSignature> Find(const TPhotoKey& key);
  // Stores entries (replacing older rows of the same photos) and marks the
  // rows found as used, in one transaction; then drops the least recently
  // used rows while the rows pass the limit, with a log line. A locked cache
  // is left as it is.
  void Store(const std::vector<std::pair<TPhotoKey, TCachedSignature>>& entries);

  // The checksum a row carries: of every value stored with it.
  static std::int64_t RowChecksum(const TPhotoKey& key, const std::string& method,
                                  const TCachedSignature& value);

 private:
  bool Open(bool fresh);
  void Close();
  void Fail(const std::string& what);
  // After a failed statement: a damaged file is made anew, anything else
  // (a lock, a full disk) stops using the cache.
  void Failed(int rc);
  // Logs the damage and opens a fresh, empty cache in place of the file.
  bool Remake(const std::string& reason);

  // Drops the least recently used rows while the rows pass the limit.
  int Evict();

  std::filesystem::path file_;
  std::string method_;
  std::int64_t limit_;
  std::int64_t now_ = 1;  // the use mark of this session: above every stored one
  std::vector<std::string> found_;  // paths of the rows found, marked at Store
  std::function<void(const std::string&)> log_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* find_ = nullptr;
};

}  // namespace zb
