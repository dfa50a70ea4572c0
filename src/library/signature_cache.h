// SPDX-License-Identifier: GPL-3.0-or-later
// The signature cache: photo signatures and small pictures kept between
// projects in an SQLite file in the user's cache folder, keyed by the
// photo's absolute path, size, modification and change times. A second
// project from the same photos takes their signatures from here instead of
// decoding them, and the drawing reads the small picture of each photo it
// shows. Three tables: the signature rows (small, read one by one at the
// start of an index pass), the small pictures (read only for the photos a
// mosaic draws) and the last-use marks (written at every pass without
// touching the other two). Every signature and picture row carries a
// checksum of its values; a row that fails it is not used (the photo is
// signed or decoded again). The file stays within a size limit by dropping
// the least recently used small pictures first, then the least recently used
// photos. A damaged cache, or one of an older layout, is rebuilt; one that is
// locked is waited for; one of a newer layout, or that cannot be opened, is
// left alone; either way the index is built as without it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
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
  // The short side the photo's small picture is kept at; 0 when none is.
  std::int32_t PictureSide = 0;
  // The small picture (PNG data), given to Store; Find leaves it empty (see
  // TSignatureCache::Picture).
  std::vector<std::uint8_t> Picture;
};

// How long a cache locked by another program's writing is waited for, at
// each of a few tries.
constexpr int kSignatureCacheWaitMs = 20000;

class TSignatureCache {
 public:
  // Opens (or creates) the cache file. `method` names how signatures are
  // made (decode scale, signature version): entries made another way are
  // not reused. Problems are reported through `log` as single lines.
  // `limitBytes`: the size the stored rows may reach. `waitMs`: how long a
  // lock held by another program is waited for before each retry.
  TSignatureCache(const std::filesystem::path& file, std::string method,
                  std::function<void(const std::string&)> log,
                  std::int64_t limitBytes = std::int64_t(256) << 20, int waitMs = kSignatureCacheWaitMs);
  ~TSignatureCache();
  TSignatureCache(const TSignatureCache&) = delete;
  TSignatureCache& operator=(const TSignatureCache&) = delete;

  bool Usable() const { return db_ != nullptr; }
  // The stored signature and pixel size of a photo whose key matches
  // exactly and whose row passes its checksum (a row that fails is logged),
  // without its small picture; the row counts as used now.
  std::optional<TCachedSignature> Find(const TPhotoKey& key);
  // The stored small picture (PNG data) of a photo when it is kept at
  // `side` and its row passes its checksum; empty otherwise. Safe to call
  // from several threads.
  std::vector<std::uint8_t> Picture(const TPhotoKey& key, int side);
  // Writes entries (replacing older rows of the same photos) and, the first
  // time, the use marks of the rows found, in one transaction. A cache
  // locked by another writer is waited for and the transaction tried again;
  // a cache that stays locked, or is read-only, keeps what it has (with a
  // line in the log).
  void Add(const std::vector<std::pair<TPhotoKey, TCachedSignature>>& entries);
  // Add, then drop the least recently used small pictures, and then the
  // least recently used photos, while the rows pass the limit, with a log
  // line.
  void Store(const std::vector<std::pair<TPhotoKey, TCachedSignature>>& entries);

  // The room for small pictures a pass over `photos` photos leaves within the
  // limit, roughly: what the limit holds beyond their signature rows.
  std::int64_t PictureRoom(std::int64_t photos) const { return limit_ - photos * kSignatureRowRoom; }
  static constexpr std::int64_t kSignatureRowRoom = 600;

  // The checksums a signature row and a picture row carry: of every value
  // stored with them.
  static std::int64_t RowChecksum(const TPhotoKey& key, const std::string& method,
                                  const TCachedSignature& value);
  static std::int64_t PictureChecksum(const TPhotoKey& key, const std::string& method, int side,
                                      std::span<const std::uint8_t> picture);

 private:
  bool Open(bool fresh);
  void Close();
  // Stops using the cache, with a log line naming the file.
  void Fail(const std::string& what);
  // After a failed statement: a damaged file is made anew, anything else
  // (a lock that outlasted the tries, a full disk) stops using the cache.
  void Failed(int rc);
  // Logs the damage and opens a fresh, empty cache in place of the file.
  bool Remake(const std::string& reason);
  // One transaction of Add; an SQLite result code.
  int Write(const std::vector<std::pair<TPhotoKey, TCachedSignature>>& entries, bool evict, int& dropped,
            int& droppedPictures);
  // Drops least recently used rows while the rows pass the limit; an SQLite
  // result code.
  int Evict(int& dropped, int& droppedPictures);
  void AddLocked(const std::vector<std::pair<TPhotoKey, TCachedSignature>>& entries, bool evict);

  std::filesystem::path file_;
  std::string method_;
  std::int64_t limit_;
  int waitMs_;
  bool readOnly_ = false, readOnlyTold_ = false;
  std::int64_t now_ = 1;  // the use mark of this session: above every stored one
  std::vector<std::string> found_;  // paths of the rows found, marked at the next Add
  std::int64_t foundCount_ = 0;     // rows found in this session
  std::function<void(const std::string&)> log_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* find_ = nullptr;
  sqlite3_stmt* picture_ = nullptr;
};

}  // namespace zb
