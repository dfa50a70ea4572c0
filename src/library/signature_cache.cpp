// SPDX-License-Identifier: GPL-3.0-or-later
#include "signature_cache.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "imaging/vips_codec.h"

namespace fs = std::filesystem;

namespace zb {

fs::path DefaultSignatureCacheFile() {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = fs::path(home) / ".cache";
  else
    return {};
  return base / "zorbel" / "signatures.sqlite";
}

TPhotoKey PhotoKeyOf(const fs::path& file) {
  std::error_code ec;
  TPhotoKey key;
  const fs::path absolute = fs::absolute(file, ec);
  if (ec) return key;
  const auto size = fs::file_size(absolute, ec);
  if (ec) return key;
  const auto time = fs::last_write_time(absolute, ec);
  if (ec) return key;
  struct stat st {};
  if (::stat(absolute.c_str(), &st) != 0) return key;
  key.Path = absolute.lexically_normal().string();
  key.Size = std::int64_t(size);
  key.ModifiedNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  key.ChangedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return key;
}

std::pair<std::int32_t, std::int32_t> PhotoPixelSize(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  const std::uint8_t* b = bytes.data();
  if (n < 2) return {0, 0};
  if (b[0] == 'B' && b[1] == 'M') {  // BITMAPINFOHEADER (or the old core header)
    if (n < 26) return {0, 0};
    std::uint32_t headerSize = 0;
    std::memcpy(&headerSize, b + 14, 4);
    if (headerSize == 12) {
      std::uint16_t w = 0, h = 0;
      std::memcpy(&w, b + 18, 2);
      std::memcpy(&h, b + 20, 2);
      return {w, h};
    }
    std::int32_t w = 0, h = 0;
    std::memcpy(&w, b + 18, 4);
    std::memcpy(&h, b + 22, 4);
    if (w <= 0 || h == 0 || h == INT32_MIN) return {0, 0};
    return {w, h < 0 ? -h : h};
  }
  if (b[0] != 0xFF || b[1] != 0xD8) return VipsPictureSize(bytes);
  // Walk the marker segments up to the frame header.
  for (std::size_t at = 2;;) {
    while (at < n && b[at] == 0xFF) ++at;  // fill bytes
    if (at >= n) return {0, 0};
    const int marker = b[at++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (n - at < 2) return {0, 0};
    const std::size_t length = std::size_t(b[at]) << 8 | b[at + 1];
    if (length < 2) return {0, 0};
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
    if (frame) {
      if (length < 7 || n - at < 7) return {0, 0};
      const std::uint8_t* f = b + at + 2;
      return {f[3] << 8 | f[4], f[1] << 8 | f[2]};
    }
    if (marker == 0xDA || marker == 0xD9) return {0, 0};  // scan before any frame
    if (n - at < length) return {0, 0};
    at += length;
  }
}

std::pair<std::int32_t, std::int32_t> PhotoPixelSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return {0, 0};
  std::vector<std::uint8_t> bytes(std::size_t(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(std::size_t(in.gcount()));
  return PhotoPixelSize(bytes);
}

namespace {

constexpr int kSchemaVersion = 3;  // 3: small pictures as PNG

bool Damaged(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB; }

// FNV-1a over the bytes of each value in turn, each preceded by its length.
struct TChecksum {
  std::uint64_t h = 1469598103934665603ull;
  void Add(const void* data, std::size_t n) {
    const std::uint64_t len = n;
    const auto bytes = [&](const void* p, std::size_t k) {
      for (std::size_t i = 0; i < k; ++i)
        h = (h ^ static_cast<const std::uint8_t*>(p)[i]) * 1099511628211ull;
    };
    bytes(&len, sizeof len);
    bytes(data, n);
  }
  void Add(std::int64_t v) { Add(&v, sizeof v); }
};

// What a row costs in the file, roughly: its values and a little overhead.
constexpr const char* kRowBytes =
    "length(path) + length(method) + length(signature) + length(picture) + 80";

}  // namespace

std::int64_t TSignatureCache::RowChecksum(const TPhotoKey& key, const std::string& method,
                                          const TCachedSignature& value) {
  TChecksum c;
  c.Add(key.Path.data(), key.Path.size());
  c.Add(method.data(), method.size());
  for (std::int64_t v : {key.Size, key.ModifiedNs, key.ChangedNs, std::int64_t(value.Width),
                         std::int64_t(value.Height), std::int64_t(value.PictureSide)})
    c.Add(v);
  c.Add(value.Signature.Values.data(), sizeof(ColorSignature));
  c.Add(value.Picture.data(), value.Picture.size());
  return std::int64_t(c.h);
}

TSignatureCache::TSignatureCache(const fs::path& file, std::string method,
                                 std::function<void(const std::string&)> log,
                                 std::int64_t limitBytes)
    : file_(file), method_(std::move(method)), limit_(limitBytes), log_(std::move(log)) {
  if (file_.empty()) {
    Fail("no cache folder (neither XDG_CACHE_HOME nor HOME is set)");
    return;
  }
  Open(false);
}

TSignatureCache::~TSignatureCache() { Close(); }

void TSignatureCache::Close() {
  if (find_) sqlite3_finalize(find_);
  find_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void TSignatureCache::Fail(const std::string& what) {
  Close();
  if (log_) log_("Signature cache not used: " + file_.string() + ": " + what);
}

void TSignatureCache::Failed(int rc) {
  if (Damaged(rc))
    Remake(sqlite3_errstr(rc));
  else
    Fail(sqlite3_errstr(rc));
}

bool TSignatureCache::Remake(const std::string& reason) {
  Close();
  if (log_) log_("Signature cache damaged, made anew: " + file_.string() + " (" + reason + ")");
  return Open(true);
}

bool TSignatureCache::Open(bool fresh) {
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  if (fresh) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
      fs::remove(fs::path(file_.string() + suffix), ec);
  }
  int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    Fail(db_ ? sqlite3_errmsg(db_) : "cannot open");
    return false;
  }
  sqlite3_busy_timeout(db_, 1000);
  // The schema, made when missing; a file of another layout or version, or
  // one that is not a database at all, is made anew.
  sqlite3_stmt* version = nullptr;
  int found = -1;
  rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &version, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(version)) == SQLITE_ROW) {
    found = sqlite3_column_int(version, 0);
    rc = SQLITE_OK;
  }
  sqlite3_finalize(version);
  // The rows of an older version of this cache are dropped.
  if (rc == SQLITE_OK && found > 0 && found < kSchemaVersion) {
    rc = sqlite3_exec(db_, "DROP TABLE IF EXISTS signatures; PRAGMA user_version = 0;", nullptr,
                      nullptr, nullptr);
    found = 0;
  }
  if (rc == SQLITE_OK && found == 0) {
    rc = sqlite3_exec(db_,
                      "BEGIN IMMEDIATE;"
                      "CREATE TABLE IF NOT EXISTS signatures(path TEXT NOT NULL, method TEXT NOT NULL,"
                      " size INTEGER NOT NULL, mtime INTEGER NOT NULL, ctime INTEGER NOT NULL,"
                      " width INTEGER NOT NULL, height INTEGER NOT NULL, signature BLOB NOT NULL,"
                      " side INTEGER NOT NULL, picture BLOB NOT NULL, used INTEGER NOT NULL,"
                      " checksum INTEGER NOT NULL, PRIMARY KEY(path, method)) WITHOUT ROWID;"
                      "PRAGMA user_version = 3;"
                      "COMMIT;",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    found = kSchemaVersion;
  }
  if (rc == SQLITE_OK && found == kSchemaVersion) {
    sqlite3_stmt* last = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT MAX(used) FROM signatures", -1, &last, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(last)) == SQLITE_ROW) {
      now_ = sqlite3_column_int64(last, 0) + 1;
      rc = SQLITE_OK;
    }
    sqlite3_finalize(last);
  }
  if (rc == SQLITE_OK && found == kSchemaVersion)
    rc = sqlite3_prepare_v2(db_,
                            "SELECT size, mtime, ctime, width, height, signature, side, picture,"
                            " checksum FROM signatures WHERE path = ?1 AND method = ?2",
                            -1, &find_, nullptr);
  const bool wrongLayout = rc == SQLITE_OK ? found != kSchemaVersion : rc == SQLITE_ERROR;
  if (rc == SQLITE_OK && !wrongLayout) return true;
  const std::string reason = wrongLayout ? "unknown layout" : sqlite3_errstr(rc);
  if (!fresh && (Damaged(rc) || wrongLayout)) return Remake(reason);
  Fail(reason);
  return false;
}

std::optional<TCachedSignature> TSignatureCache::Find(const TPhotoKey& key) {
  if (!db_ || key.Path.empty()) return std::nullopt;
  sqlite3_reset(find_);
  sqlite3_bind_text(find_, 1, key.Path.data(), int(key.Path.size()), SQLITE_STATIC);
  sqlite3_bind_text(find_, 2, method_.data(), int(method_.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(find_);
  std::optional<TCachedSignature> result;
  if (rc == SQLITE_ROW) {
    const void* blob = sqlite3_column_blob(find_, 5);
    if (sqlite3_column_int64(find_, 0) == key.Size &&
        sqlite3_column_int64(find_, 1) == key.ModifiedNs &&
        sqlite3_column_int64(find_, 2) == key.ChangedNs) {
      TCachedSignature c;
      const bool whole = sqlite3_column_bytes(find_, 5) == int(sizeof(ColorSignature)) && blob;
      if (whole) std::memcpy(c.Signature.Values.data(), blob, sizeof(ColorSignature));
      c.Width = sqlite3_column_int(find_, 3);
      c.Height = sqlite3_column_int(find_, 4);
      c.PictureSide = sqlite3_column_int(find_, 6);
      const auto* picture = static_cast<const std::uint8_t*>(sqlite3_column_blob(find_, 7));
      c.Picture.assign(picture, picture + (picture ? sqlite3_column_bytes(find_, 7) : 0));
      if (whole && sqlite3_column_int64(find_, 8) == RowChecksum(key, method_, c)) {
        result = std::move(c);
        found_.push_back(key.Path);
      } else if (log_) {
        log_("Signature cache entry damaged, signed again: " + key.Path);
      }
    }
  } else if (rc != SQLITE_DONE) {
    Failed(rc);
    return std::nullopt;
  }
  sqlite3_reset(find_);
  return result;
}

void TSignatureCache::Store(const std::vector<std::pair<TPhotoKey, TCachedSignature>>& entries) {
  if (!db_ || (entries.empty() && found_.empty())) return;
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* touch = nullptr;
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db_,
                            "INSERT OR REPLACE INTO signatures(path, method, size, mtime, ctime, width,"
                            " height, signature, side, picture, used, checksum)"
                            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                            -1, &insert, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db_, "UPDATE signatures SET used = ?3 WHERE path = ?1 AND method = ?2",
                            -1, &touch, nullptr);
  for (std::size_t i = 0; rc == SQLITE_OK && i < found_.size(); ++i) {
    sqlite3_reset(touch);
    sqlite3_bind_text(touch, 1, found_[i].data(), int(found_[i].size()), SQLITE_STATIC);
    sqlite3_bind_text(touch, 2, method_.data(), int(method_.size()), SQLITE_STATIC);
    sqlite3_bind_int64(touch, 3, now_);
    rc = sqlite3_step(touch);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  for (std::size_t i = 0; rc == SQLITE_OK && i < entries.size(); ++i) {
    const auto& [key, value] = entries[i];
    if (key.Path.empty()) continue;
    sqlite3_reset(insert);
    sqlite3_bind_text(insert, 1, key.Path.data(), int(key.Path.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, method_.data(), int(method_.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 3, key.Size);
    sqlite3_bind_int64(insert, 4, key.ModifiedNs);
    sqlite3_bind_int64(insert, 5, key.ChangedNs);
    sqlite3_bind_int(insert, 6, value.Width);
    sqlite3_bind_int(insert, 7, value.Height);
    sqlite3_bind_blob(insert, 8, value.Signature.Values.data(), int(sizeof(ColorSignature)), SQLITE_STATIC);
    sqlite3_bind_int(insert, 9, value.PictureSide);
    // An empty picture is an empty blob, not NULL.
    static const std::uint8_t none = 0;
    sqlite3_bind_blob(insert, 10, value.Picture.empty() ? &none : value.Picture.data(),
                      int(value.Picture.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 11, now_);
    sqlite3_bind_int64(insert, 12, RowChecksum(key, method_, value));
    rc = sqlite3_step(insert);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  sqlite3_finalize(insert);
  sqlite3_finalize(touch);
  int dropped = 0;
  if (rc == SQLITE_OK) {
    dropped = Evict();
    if (dropped < 0) rc = -dropped;
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  found_.clear();
  if (rc != SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    Failed(rc);
    return;
  }
  if (dropped > 0 && log_)
    log_("Signature cache over its limit of " +
         (limit_ >= (std::int64_t(1) << 20) ? std::to_string(limit_ >> 20) + " MiB: "
                                            : std::to_string(limit_) + " bytes: ") +
         std::to_string(dropped) + " least recently used photos dropped");
}

int TSignatureCache::Evict() {
  const std::string total = std::string("SELECT COALESCE(SUM(") + kRowBytes + "), 0) FROM signatures";
  sqlite3_stmt* sum = nullptr;
  int rc = sqlite3_prepare_v2(db_, total.c_str(), -1, &sum, nullptr);
  std::int64_t bytes = 0;
  if (rc == SQLITE_OK && (rc = sqlite3_step(sum)) == SQLITE_ROW) {
    bytes = sqlite3_column_int64(sum, 0);
    rc = SQLITE_OK;
  }
  sqlite3_finalize(sum);
  if (rc != SQLITE_OK) return -rc;
  if (bytes <= limit_) return 0;
  const std::int64_t target = limit_;
  sqlite3_stmt* walk = nullptr;
  sqlite3_stmt* drop = nullptr;
  rc = sqlite3_prepare_v2(db_, ("SELECT path, method, " + std::string(kRowBytes) +
                                " FROM signatures ORDER BY used, path").c_str(),
                          -1, &walk, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db_, "DELETE FROM signatures WHERE path = ?1 AND method = ?2", -1, &drop,
                            nullptr);
  std::vector<std::pair<std::string, std::string>> victims;
  while (rc == SQLITE_OK && bytes > target) {
    const int step = sqlite3_step(walk);
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) {
      rc = step;
      break;
    }
    victims.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(walk, 0)),
                         reinterpret_cast<const char*>(sqlite3_column_text(walk, 1)));
    bytes -= sqlite3_column_int64(walk, 2);
  }
  sqlite3_finalize(walk);
  for (std::size_t i = 0; rc == SQLITE_OK && i < victims.size(); ++i) {
    sqlite3_reset(drop);
    sqlite3_bind_text(drop, 1, victims[i].first.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(drop, 2, victims[i].second.c_str(), -1, SQLITE_STATIC);
    rc = sqlite3_step(drop);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  sqlite3_finalize(drop);
  return rc == SQLITE_OK ? int(victims.size()) : -rc;
}

}  // namespace zb
