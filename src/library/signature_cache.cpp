#include "signature_cache.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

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
  key.Path = absolute.lexically_normal().string();
  key.Size = std::int64_t(size);
  key.ModifiedNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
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
  if (b[0] != 0xFF || b[1] != 0xD8) return {0, 0};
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

constexpr int kSchemaVersion = 1;

bool Damaged(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB; }

}  // namespace

TSignatureCache::TSignatureCache(const fs::path& file, std::string method,
                                 std::function<void(const std::string&)> log)
    : file_(file), method_(std::move(method)), log_(std::move(log)) {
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
  if (rc == SQLITE_OK && found == 0) {
    rc = sqlite3_exec(db_,
                      "BEGIN IMMEDIATE;"
                      "CREATE TABLE IF NOT EXISTS signatures(path TEXT NOT NULL, method TEXT NOT NULL,"
                      " size INTEGER NOT NULL, mtime INTEGER NOT NULL, width INTEGER NOT NULL,"
                      " height INTEGER NOT NULL, signature BLOB NOT NULL, PRIMARY KEY(path, method))"
                      " WITHOUT ROWID;"
                      "PRAGMA user_version = 1;"
                      "COMMIT;",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    found = kSchemaVersion;
  }
  if (rc == SQLITE_OK && found == kSchemaVersion)
    rc = sqlite3_prepare_v2(db_,
                            "SELECT size, mtime, width, height, signature FROM signatures"
                            " WHERE path = ?1 AND method = ?2",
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
    const void* blob = sqlite3_column_blob(find_, 4);
    if (sqlite3_column_int64(find_, 0) == key.Size &&
        sqlite3_column_int64(find_, 1) == key.ModifiedNs &&
        sqlite3_column_bytes(find_, 4) == int(sizeof(ColorSignature)) && blob) {
      TCachedSignature c;
      std::memcpy(c.Signature.Values.data(), blob, sizeof(ColorSignature));
      c.Width = sqlite3_column_int(find_, 2);
      c.Height = sqlite3_column_int(find_, 3);
      result = c;
    }
  } else if (rc != SQLITE_DONE) {
    Failed(rc);
    return std::nullopt;
  }
  sqlite3_reset(find_);
  return result;
}

void TSignatureCache::Store(const std::vector<std::pair<TPhotoKey, TCachedSignature>>& entries) {
  if (!db_ || entries.empty()) return;
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db_,
                            "INSERT OR REPLACE INTO signatures(path, method, size, mtime, width,"
                            " height, signature) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                            -1, &insert, nullptr);
  for (std::size_t i = 0; rc == SQLITE_OK && i < entries.size(); ++i) {
    const auto& [key, value] = entries[i];
    if (key.Path.empty()) continue;
    sqlite3_reset(insert);
    sqlite3_bind_text(insert, 1, key.Path.data(), int(key.Path.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, method_.data(), int(method_.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 3, key.Size);
    sqlite3_bind_int64(insert, 4, key.ModifiedNs);
    sqlite3_bind_int(insert, 5, value.Width);
    sqlite3_bind_int(insert, 6, value.Height);
    sqlite3_bind_blob(insert, 7, value.Signature.Values.data(), int(sizeof(ColorSignature)), SQLITE_STATIC);
    rc = sqlite3_step(insert);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  sqlite3_finalize(insert);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    Failed(rc);
  }
}

}  // namespace zb
