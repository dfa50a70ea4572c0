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

// Keeps photo signatures and small pictures in an SQLite file, and derives a photo's key from its
// file status and its pixel size from its header. The constructor calls Open, which checks the
// layout version, builds tables when needed and prepares the two lookup statements. Find and
// Picture read rows; Add and Store go through AddLocked to Write, which saves rows and use marks
// in one transaction, with Evict trimming for Store. A mutex guards the connection and its
// statements in these four calls. Damage leads to Remake and an empty file; other failures close
// the connection, and a null db_ turns later calls into misses.
fs::path DefaultSignatureCacheFile() {
  fs::path base;
  // An unset, empty or relative XDG_CACHE_HOME is passed over and HOME is tried, since a relative
  // path would move the cache with the working directory.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = fs::path(home) / ".cache";
  else
    return {};
  return base / "zorbel" / "signatures.sqlite";
}

// Path is filled in only after the stat has succeeded on a regular file, so each early return
// hands back a key with an empty path, which Find, Picture and Write skip.
TPhotoKey PhotoKeyOf(const fs::path& file) {
  std::error_code ec;
  TPhotoKey key;
  const fs::path absolute = fs::absolute(file, ec);
  if (ec) return key;
  // One stat gives the size and both times (the modification time as the
  // file system clock counts it: nanoseconds since the epoch).
  struct stat st {};
  if (::stat(absolute.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return key;
  // Normalising is purely textual: /a/b/../c.jpg and /a/c.jpg share one key, but symbolic links
  // are not resolved, so a link and its target get separate rows.
  key.Path = absolute.lexically_normal().string();
  key.Size = std::int64_t(st.st_size);
  // Seconds and nanoseconds are joined in 64 bits: 5 s and 7 ns give 5000000007.
  key.ModifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  key.ChangedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return key;
}

// Reads just the header fields, without decoding any pixels. BMP and JPEG are told by their first
// two bytes; other data goes to VipsPictureSize.
std::pair<std::int32_t, std::int32_t> PhotoPixelSize(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  const std::uint8_t* b = bytes.data();
  if (n < 2) return {0, 0};
  if (b[0] == 'B' && b[1] == 'M') {  // BITMAPINFOHEADER (or the old core header)
    // The furthest field read below is the 4-byte height at offset 22, which ends at byte 26.
    if (n < 26) return {0, 0};
    std::uint32_t headerSize = 0;
    std::memcpy(&headerSize, b + 14, 4);
    // The 12-byte core header holds width and height as 16-bit numbers at offsets 18 and 20, where
    // the later headers have 32-bit ones at 18 and 22.
    if (headerSize == 12) {
      std::uint16_t w = 0, h = 0;
      std::memcpy(&w, b + 18, 2);
      std::memcpy(&h, b + 20, 2);
      return {w, h};
    }
    std::int32_t w = 0, h = 0;
    std::memcpy(&w, b + 18, 4);
    std::memcpy(&h, b + 22, 4);
    // INT32_MIN has no positive counterpart in 32 bits, so it is turned away before the negation
    // below could overflow.
    if (w <= 0 || h == 0 || h == INT32_MIN) return {0, 0};
    // A negative height marks a BMP whose rows are stored top down; the picture is as tall as its
    // absolute value, so -480 gives 480.
    return {w, h < 0 ? -h : h};
  }
  if (b[0] != 0xFF || b[1] != 0xD8) return VipsPictureSize(bytes);
  // Walk the marker segments up to the frame header.
  for (std::size_t at = 2;;) {
    while (at < n && b[at] == 0xFF) ++at;  // fill bytes
    if (at >= n) return {0, 0};
    const int marker = b[at++];
    // These markers stand alone. Reading a length after them would take the following bytes for
    // one and lose the segment chain.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (n - at < 2) return {0, 0};
    // The length is big-endian and counts its own two bytes, which is why a value under 2 is
    // damage and why adding it to `at` lands on the next marker: 00 10 moves 16 bytes on.
    const std::size_t length = std::size_t(b[at]) << 8 | b[at + 1];
    if (length < 2) return {0, 0};
    // The range C0 to CF holds the frame headers, except C4 (Huffman tables), C8 (reserved) and CC
    // (arithmetic coding conditioning), which are skipped like other segments.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
    if (frame) {
      // Seven bytes are needed: two of length, one of sample precision, two of height and two of
      // width. The rest of the segment may be cut off, as when just the first part of a file is
      // given.
      if (length < 7 || n - at < 7) return {0, 0};
      const std::uint8_t* f = b + at + 2;
      // Height comes before width in the frame header, so the pairs are swapped here: 08 04 38 07
      // 80 gives f[1..2] = 1080 and f[3..4] = 1920, returned as (1920, 1080).
      return {f[3] << 8 | f[4], f[1] << 8 | f[2]};
    }
    if (marker == 0xDA || marker == 0xD9) return {0, 0};  // scan before any frame
    // A segment running past the end means that the data stops before a frame header was met.
    if (n - at < length) return {0, 0};
    at += length;
  }
}

std::pair<std::int32_t, std::int32_t> PhotoPixelSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return {0, 0};
  // Opening at the end makes tellg the file size; it is -1 on failure, which the max turns into an
  // empty buffer.
  std::vector<std::uint8_t> bytes(std::size_t(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  // The file may have become shorter since its size was taken, so just the bytes really read are
  // passed on.
  bytes.resize(std::size_t(in.gcount()));
  return PhotoPixelSize(bytes);
}

namespace {

// 3: small pictures as PNG; 4: pictures and use marks in tables of their own.
constexpr int kSchemaVersion = 4;
// The version number at the end has to stay equal to kSchemaVersion: were it lower, each opening
// would take the file for an old one and drop its rows. Path and method together form the key of
// all three tables, so signatures made by different methods live side by side.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS signatures(path TEXT NOT NULL, method TEXT NOT NULL,"
    " size INTEGER NOT NULL, mtime INTEGER NOT NULL, ctime INTEGER NOT NULL,"
    " width INTEGER NOT NULL, height INTEGER NOT NULL, signature BLOB NOT NULL,"
    " side INTEGER NOT NULL, checksum INTEGER NOT NULL, PRIMARY KEY(path, method)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS pictures(path TEXT NOT NULL, method TEXT NOT NULL,"
    " side INTEGER NOT NULL, picture BLOB NOT NULL, checksum INTEGER NOT NULL,"
    " PRIMARY KEY(path, method));"
    "CREATE TABLE IF NOT EXISTS uses(path TEXT NOT NULL, method TEXT NOT NULL,"
    " used INTEGER NOT NULL, PRIMARY KEY(path, method)) WITHOUT ROWID;"
    "PRAGMA user_version = 4;";
// Tries of a transaction that finds the cache locked, each after waiting up
// to the wait given.
constexpr int kLockedTries = 3;

bool Damaged(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB; }
// The low byte of an extended SQLite code is its primary code, so SQLITE_BUSY_SNAPSHOT (517, or 5
// + 2 * 256) counts as busy too.
bool Locked(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

// FNV-1a over the bytes of each value in turn, each preceded by its length.
struct TChecksum {
  std::uint64_t h = 1469598103934665603ull;
  void Add(const void* data, std::size_t n) {
    const std::uint64_t len = n;
    const auto bytes = [&](const void* p, std::size_t k) {
      for (std::size_t i = 0; i < k; ++i)
        h = (h ^ static_cast<const std::uint8_t*>(p)[i]) * 1099511628211ull;
    };
    // The length keeps neighbouring values apart: without it, path "ab" with method "c" would hash
    // the same as path "a" with method "bc".
    bytes(&len, sizeof len);
    bytes(data, n);
  }
  void Add(std::int64_t v) { Add(&v, sizeof v); }
  // Including the key ties a checksum to one state of one photo, so a row does not pass for a file
  // whose size or times have changed.
  void AddKey(const TPhotoKey& key, const std::string& method) {
    Add(key.Path.data(), key.Path.size());
    Add(method.data(), method.size());
    for (std::int64_t v : {key.Size, key.ModifiedNs, key.ChangedNs}) Add(v);
  }
};

// What rows cost in the file, roughly: their values and a little overhead.
std::string RowBytes(bool picture, const std::string& table = "") {
  // The prefix is needed in Evict's join, where path and method occur in both tables and bare
  // names would be ambiguous. A picture row with a 40-character path, a 10-character method and
  // 8000 bytes of PNG counts as 8090.
  const std::string t = table.empty() ? "" : table + ".";
  return "length(" + t + "path) + length(" + t + "method) + " +
         (picture ? "length(" + t + "picture) + 40" : "length(" + t + "signature) + 120");
}

void BindText(sqlite3_stmt* st, int at, const std::string& text) {
  // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so the string must live
  // unchanged until the statement has been stepped. A later use of the statement has to bind again
  // first.
  sqlite3_bind_text(st, at, text.data(), int(text.size()), SQLITE_STATIC);
}

// Steps a statement that returns no rows; SQLITE_OK when it ran.
int Run(sqlite3_stmt* st) {
  const int rc = sqlite3_step(st);
  // Resetting readies the statement for the next bindings and leaves it inactive before the COMMIT
  // in Write.
  sqlite3_reset(st);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// A statement finalized when it goes out of scope.
struct TStatement {
  sqlite3_stmt* st = nullptr;
  TStatement() = default;
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  // Finalizing a null statement does nothing, so one that was never prepared, or failed to
  // prepare, needs no special case.
  ~TStatement() { sqlite3_finalize(st); }
  // To be called once per object: a second call would overwrite the handle without finalizing the
  // first statement.
  int Prepare(sqlite3* db, const std::string& sql) { return sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr); }
};

std::string LimitText(std::int64_t limit) {
  // Whole MiB are cut, not rounded: 268435456 gives "256 MiB", and 1572864 gives "1 MiB".
  return limit >= (std::int64_t(1) << 20) ? std::to_string(limit >> 20) + " MiB"
                                          : std::to_string(limit) + " bytes";
}

}  // namespace

// Write and Find must feed in the same values, above all the same PictureSide, or an intact row
// would be reported as damaged. The PNG data is left out, having its own sum in PictureChecksum.
std::int64_t TSignatureCache::RowChecksum(const TPhotoKey& key, const std::string& method,
                                          const TCachedSignature& value) {
  TChecksum c;
  c.AddKey(key, method);
  for (std::int64_t v : {std::int64_t(value.Width), std::int64_t(value.Height), std::int64_t(value.PictureSide)})
    c.Add(v);
  // Hashes, as Write stores and Find loads, sizeof(ColorSignature) bytes starting at Values, so
  // the struct may hold nothing besides Values. Another member would break all three.
  c.Add(value.Signature.Values.data(), sizeof(ColorSignature));
  return std::int64_t(c.h);
}

std::int64_t TSignatureCache::PictureChecksum(const TPhotoKey& key, const std::string& method, int side,
                                              std::span<const std::uint8_t> picture) {
  TChecksum c;
  c.AddKey(key, method);
  c.Add(std::int64_t(side));
  c.Add(picture.data(), picture.size());
  return std::int64_t(c.h);
}

// Never throws for a cache that cannot be used: the object then stays with a null db_, and Usable
// tells the caller.
TSignatureCache::TSignatureCache(const fs::path& file, std::string method,
                                 std::function<void(const std::string&)> log, std::int64_t limitBytes,
                                 int waitMs)
    : file_(file), method_(std::move(method)), limit_(limitBytes), waitMs_(std::max(waitMs, 1)),
      log_(std::move(log)) {
  if (file_.empty()) {
    if (log_) log_("Signature cache not used: no cache folder (neither XDG_CACHE_HOME nor HOME is set)");
    return;
  }
  Open(false);
}

TSignatureCache::~TSignatureCache() { Close(); }

void TSignatureCache::Close() {
  // The statements go first, since sqlite3_close refuses a connection that still has unfinalized
  // ones. Nulling the pointers lets Close run again from Remake, Fail or the destructor.
  sqlite3_finalize(find_);
  sqlite3_finalize(picture_);
  find_ = picture_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void TSignatureCache::Fail(const std::string& what) {
  // With db_ null from here on, the cache is off for the rest of this object's life; nothing tries
  // to open it again.
  Close();
  if (!log_) return;
  // Rows already taken from the cache served this pass: say so, so that the
  // line does not read as if the cache had been passed over.
  if (foundCount_ > 0)
    log_("Signature cache not updated: " + file_.string() + ": " + what + " (" + std::to_string(foundCount_) +
         " signatures were taken from it)");
  else
    log_("Signature cache not used: " + file_.string() + ": " + what);
}

void TSignatureCache::Failed(int rc) {
  if (Damaged(rc))
    Remake(sqlite3_errstr(rc));
  else
    Fail(sqlite3_errstr(rc));
}

// Cannot loop: Open(true) reports a second failure through Fail instead of calling back here.
bool TSignatureCache::Remake(const std::string& reason) {
  Close();
  if (log_) log_("Signature cache damaged, made anew: " + file_.string() + " (" + reason + ")");
  return Open(true);
}

bool TSignatureCache::Open(bool fresh) {
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  // The side files go along with the database, because SQLite could otherwise apply an old journal
  // or log to the new file. Remake has closed the connection by now.
  if (fresh) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
      fs::remove(fs::path(file_.string() + suffix), ec);
  }
  int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails. Its message is copied before Fail
    // closes that handle and frees the text.
    const std::string why = db_ ? sqlite3_errmsg(db_) : "cannot open";
    Fail(why);
    return false;
  }
  // Set before the first query, so that the version check and the table set-up wait for another
  // writer as well.
  sqlite3_busy_timeout(db_, waitMs_);
  // A file this user may not write is read, and left as it is.
  readOnly_ = sqlite3_db_readonly(db_, "main") == 1;
  // The schema, made when missing; a file of another layout, or one that is
  // not a database at all, is made anew; one of an older version of this
  // cache loses its rows; one of a newer version (a newer program on the
  // same account) is left alone.
  int found = -1;
  {
    // The inner scope finalizes this statement before the connection is closed or tables are
    // dropped below; a statement still open would get in the way of both.
    TStatement version;
    rc = version.Prepare(db_, "PRAGMA user_version");
    if (rc == SQLITE_OK && (rc = sqlite3_step(version.st)) == SQLITE_ROW) {
      found = sqlite3_column_int(version.st, 0);
      rc = SQLITE_OK;
    }
  }
  if (rc == SQLITE_OK && found > kSchemaVersion) {
    Close();
    if (log_)
      log_("Signature cache of a newer version (" + std::to_string(found) + ") left alone and not used: " +
           file_.string());
    return false;
  }
  // A newly created file has user_version 0: it gets its tables without a drop or a log line.
  // Versions 1 to 3 are dropped first. A read-only file skips this and ends in Fail.
  if (rc == SQLITE_OK && found >= 0 && found < kSchemaVersion && !readOnly_) {
    if (found > 0 && log_) log_("Signature cache of an older version made anew: " + file_.string());
    const std::string drop = found > 0 ? "DROP TABLE IF EXISTS signatures; DROP TABLE IF EXISTS pictures;"
                                         "DROP TABLE IF EXISTS uses;"
                                       : "";
    // Tables and version number are committed together, so an interrupted set-up leaves the former
    // state. If two programs find version 0 at once, the second waits for the lock, and IF NOT
    // EXISTS then leaves the first one's tables as they are.
    rc = sqlite3_exec(db_, ("BEGIN IMMEDIATE;" + drop + kSchema + "COMMIT;").c_str(), nullptr, nullptr,
                      nullptr);
    if (rc != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) found = kSchemaVersion;
  }
  if (rc == SQLITE_OK && found == kSchemaVersion) {
    TStatement last;
    rc = last.Prepare(db_, "SELECT MAX(used) FROM uses");
    if (rc == SQLITE_OK && (rc = sqlite3_step(last.st)) == SQLITE_ROW) {
      // Marks count sessions, not time, so changes to the clock do not matter: a highest mark of 7
      // makes this session 8. An empty table yields NULL, read as 0, and so 1.
      now_ = sqlite3_column_int64(last.st, 0) + 1;
      rc = SQLITE_OK;
    }
  }
  if (rc == SQLITE_OK && found == kSchemaVersion)
    rc = sqlite3_prepare_v2(db_,
                            "SELECT s.size, s.mtime, s.ctime, s.width, s.height, s.signature, s.side,"
                            " s.checksum, p.side IS NOT NULL FROM signatures s LEFT JOIN pictures p"
                            " ON p.path = s.path AND p.method = s.method"
                            " WHERE s.path = ?1 AND s.method = ?2",
                            -1, &find_, nullptr);
  if (rc == SQLITE_OK && found == kSchemaVersion)
    rc = sqlite3_prepare_v2(db_, "SELECT side, picture, checksum FROM pictures WHERE path = ?1 AND method = ?2",
                            -1, &picture_, nullptr);
  // SQLITE_ERROR is what preparing a statement returns when a table or column is missing, so a
  // file with the right version number but other tables is caught here too.
  const bool wrongLayout = rc == SQLITE_OK ? found != kSchemaVersion : rc == SQLITE_ERROR;
  if (rc == SQLITE_OK && !wrongLayout) return true;
  const std::string reason = wrongLayout ? "unknown layout" : sqlite3_errstr(rc);
  // The `fresh` test limits this to one rebuild per opening. Locks and other errors go to Fail,
  // which leaves the file in place.
  if (!fresh && !readOnly_ && (Damaged(rc) || wrongLayout)) return Remake(reason);
  Fail(reason);
  return false;
}

// The lock covers the whole call, because find_ carries its bindings and its current row from one
// step to the next.
std::optional<TCachedSignature> TSignatureCache::Find(const TPhotoKey& key) {
  std::lock_guard lock(mutex_);
  if (!db_ || key.Path.empty()) return std::nullopt;
  BindText(find_, 1, key.Path);
  BindText(find_, 2, method_);
  const int rc = sqlite3_step(find_);
  std::optional<TCachedSignature> result;
  if (rc == SQLITE_ROW) {
    const void* blob = sqlite3_column_blob(find_, 5);
    // A photo changed since it was stored is an ordinary miss, without a log line; the next Add
    // for it replaces the row.
    if (sqlite3_column_int64(find_, 0) == key.Size && sqlite3_column_int64(find_, 1) == key.ModifiedNs &&
        sqlite3_column_int64(find_, 2) == key.ChangedNs) {
      TCachedSignature c;
      // The blob's size is checked before copying, so a short or long one counts as damaged
      // instead of overrunning the signature.
      const bool whole = sqlite3_column_bytes(find_, 5) == int(sizeof(ColorSignature)) && blob;
      if (whole) std::memcpy(c.Signature.Values.data(), blob, sizeof(ColorSignature));
      c.Width = sqlite3_column_int(find_, 3);
      c.Height = sqlite3_column_int(find_, 4);
      // The side as stored has to be in place for the checksum; it may be zeroed for a dropped
      // picture only after that.
      c.PictureSide = sqlite3_column_int(find_, 6);
      if (whole && sqlite3_column_int64(find_, 7) == RowChecksum(key, method_, c)) {
        // A picture dropped since (the cache over its limit) is none.
        if (sqlite3_column_int(find_, 8) == 0) c.PictureSide = 0;
        result = std::move(c);
        // A photo found twice is listed twice, which does no harm: its mark is just replaced by
        // the same value.
        found_.push_back(key.Path);
        ++foundCount_;
      } else if (log_) {
        log_("Signature cache entry damaged, signed again: " + key.Path);
      }
    }
  } else if (rc != SQLITE_DONE) {
    sqlite3_reset(find_);
    Failed(rc);
    return std::nullopt;
  }
  // The blob pointer is valid only until this reset, which also ends the read and so stops holding
  // up other programs' writing.
  sqlite3_reset(find_);
  return result;
}

// Size and times are not compared one by one: they are part of PictureChecksum, so the picture of
// a photo changed since fails there. A failed step also gives an empty result, and leaves the
// cache open.
std::vector<std::uint8_t> TSignatureCache::Picture(const TPhotoKey& key, int side) {
  std::lock_guard lock(mutex_);
  std::vector<std::uint8_t> picture;
  if (!db_ || key.Path.empty()) return picture;
  BindText(picture_, 1, key.Path);
  BindText(picture_, 2, method_);
  if (sqlite3_step(picture_) == SQLITE_ROW && sqlite3_column_int(picture_, 0) == side) {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(picture_, 1));
    // SQLite returns a null pointer for an empty blob; the length is then taken as 0 so that the
    // range stays valid.
    picture.assign(data, data + (data ? sqlite3_column_bytes(picture_, 1) : 0));
    // A row that fails its checksum serves nothing: the drawing decodes
    // the photo instead.
    if (sqlite3_column_int64(picture_, 2) != PictureChecksum(key, method_, side, picture)) picture.clear();
  }
  sqlite3_reset(picture_);
  return picture;
}

// Does not check the limit, so the rows may pass it until the next Store.
void TSignatureCache::Add(const std::vector<std::pair<TPhotoKey, TCachedSignature>>& entries) {
  std::lock_guard lock(mutex_);
  AddLocked(entries, false);
}

void TSignatureCache::Store(const std::vector<std::pair<TPhotoKey, TCachedSignature>>& entries) {
  std::lock_guard lock(mutex_);
  AddLocked(entries, true);
}

// The caller must hold mutex_, which is not recursive. An empty Store still goes on, to bring the
// file under its limit; an empty Add runs only when there are rows to mark.
void TSignatureCache::AddLocked(const std::vector<std::pair<TPhotoKey, TCachedSignature>>& entries, bool evict) {
  if (!db_ || (entries.empty() && found_.empty() && !evict)) return;
  if (readOnly_) {
    // Its rows were read; its small pictures can still be.
    found_.clear();
    if (!entries.empty() && !readOnlyTold_ && log_) {
      readOnlyTold_ = true;
      log_("Signature cache read-only, its rows used but new ones not kept: " + file_.string());
    }
    return;
  }
  // Another program writing the cache holds its lock for a while: wait for
  // it, and try the whole transaction again, so that no row is lost to it.
  int rc = SQLITE_OK, dropped = 0, droppedPictures = 0;
  // With the default wait of 20000 ms, three tries give another writer about 60 s to release its
  // lock.
  for (int attempt = 0; attempt < kLockedTries; ++attempt) {
    // A try that was rolled back may already have counted dropped rows, so the counts start again.
    dropped = droppedPictures = 0;
    rc = Write(entries, evict, dropped, droppedPictures);
    if (!Locked(rc)) break;
  }
  if (rc != SQLITE_OK) {
    Failed(rc);
    return;
  }
  // Cleared only after the commit, so a repeated transaction writes the same marks again.
  found_.clear();
  if ((dropped > 0 || droppedPictures > 0) && log_) {
    std::string what;
    if (droppedPictures > 0)
      what = "the small pictures of " + std::to_string(droppedPictures) + " least recently used photos";
    if (dropped > 0)
      what += (what.empty() ? "" : " and ") + std::to_string(dropped) + " least recently used photos";
    log_("Signature cache over its limit of " + LimitText(limit_) + ": " + what + " dropped");
  }
}

// Each step runs only while rc is SQLITE_OK, so the first error falls through to the rollback and
// is returned unchanged for AddLocked to judge.
int TSignatureCache::Write(const std::vector<std::pair<TPhotoKey, TCachedSignature>>& entries, bool evict,
                           int& dropped, int& droppedPictures) {
  // IMMEDIATE takes the write lock at the start, so a busy cache shows up before any row is
  // written.
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  TStatement insert, picture, noPicture, use;
  rc = insert.Prepare(db_,
                      "INSERT OR REPLACE INTO signatures(path, method, size, mtime, ctime, width, height,"
                      " signature, side, checksum) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  if (rc == SQLITE_OK)
    rc = picture.Prepare(db_,
                         "INSERT OR REPLACE INTO pictures(path, method, side, picture, checksum)"
                         " VALUES (?1, ?2, ?3, ?4, ?5)");
  if (rc == SQLITE_OK) rc = noPicture.Prepare(db_, "DELETE FROM pictures WHERE path = ?1 AND method = ?2");
  if (rc == SQLITE_OK)
    rc = use.Prepare(db_, "INSERT OR REPLACE INTO uses(path, method, used) VALUES (?1, ?2, ?3)");
  const auto mark = [&](const std::string& path) {
    BindText(use.st, 1, path);
    BindText(use.st, 2, method_);
    sqlite3_bind_int64(use.st, 3, now_);
    return Run(use.st);
  };
  for (std::size_t i = 0; rc == SQLITE_OK && i < found_.size(); ++i) rc = mark(found_[i]);
  for (std::size_t i = 0; rc == SQLITE_OK && i < entries.size(); ++i) {
    const auto& [key, value] = entries[i];
    if (key.Path.empty()) continue;
    // The checksum must match what Find will read back: an entry with side 128 but no picture is
    // stored, and summed, with side 0.
    TCachedSignature row = value;  // the side as stored: none without a picture
    if (value.Picture.empty()) row.PictureSide = 0;
    sqlite3_stmt* st = insert.st;
    BindText(st, 1, key.Path);
    BindText(st, 2, method_);
    sqlite3_bind_int64(st, 3, key.Size);
    sqlite3_bind_int64(st, 4, key.ModifiedNs);
    sqlite3_bind_int64(st, 5, key.ChangedNs);
    sqlite3_bind_int(st, 6, row.Width);
    sqlite3_bind_int(st, 7, row.Height);
    sqlite3_bind_blob(st, 8, row.Signature.Values.data(), int(sizeof(ColorSignature)), SQLITE_STATIC);
    sqlite3_bind_int(st, 9, row.PictureSide);
    sqlite3_bind_int64(st, 10, RowChecksum(key, method_, row));
    rc = Run(st);
    // An older picture of this photo may show its former content, so it goes when the new entry
    // brings none.
    if (rc == SQLITE_OK && value.Picture.empty()) {
      BindText(noPicture.st, 1, key.Path);
      BindText(noPicture.st, 2, method_);
      rc = Run(noPicture.st);
    } else if (rc == SQLITE_OK) {
      st = picture.st;
      BindText(st, 1, key.Path);
      BindText(st, 2, method_);
      sqlite3_bind_int(st, 3, row.PictureSide);
      sqlite3_bind_blob(st, 4, value.Picture.data(), int(value.Picture.size()), SQLITE_STATIC);
      sqlite3_bind_int64(st, 5, PictureChecksum(key, method_, row.PictureSide, value.Picture));
      rc = Run(st);
    }
    if (rc == SQLITE_OK) rc = mark(key.Path);
  }
  // Runs after the marks, so the rows just written or found rank as most recently used, and inside
  // the transaction, so a failure undoes the drops as well.
  if (rc == SQLITE_OK && evict) rc = Evict(dropped, droppedPictures);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return rc;
}

// Counts and drops rows of every method, not just method_, since they share one file and one
// limit. The sizes are the estimates of RowBytes.
int TSignatureCache::Evict(int& dropped, int& droppedPictures) {
  std::int64_t bytes = 0;
  for (const char* table : {"signatures", "pictures"}) {
    TStatement sum;
    // SUM over an empty table is NULL, which COALESCE turns into 0.
    int rc = sum.Prepare(db_, "SELECT COALESCE(SUM(" + RowBytes(table[0] == 'p') + "), 0) FROM " + table);
    if (rc == SQLITE_OK && (rc = sqlite3_step(sum.st)) == SQLITE_ROW) {
      bytes += sqlite3_column_int64(sum.st, 0);
      rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) return rc;
  }
  if (bytes <= limit_) return SQLITE_OK;
  // The small pictures go first, the least recently used first: a photo
  // whose picture is gone costs a decode when it is drawn, one whose
  // signature is gone a decode at every index pass.
  for (const bool pictures : {true, false}) {
    const std::string table = pictures ? "pictures" : "signatures";
    TStatement walk, drop, unuse;
    // Rows without a mark count as 0 and go first. Rows of one session share a mark, so the path
    // settles their order and keeps it repeatable.
    int rc = walk.Prepare(db_, "SELECT t.path, t.method, " + RowBytes(pictures, "t") + " FROM " + table +
                                   " t LEFT JOIN uses u ON u.path = t.path AND u.method = t.method"
                                   " ORDER BY COALESCE(u.used, 0), t.path");
    if (rc == SQLITE_OK) rc = drop.Prepare(db_, "DELETE FROM " + table + " WHERE path = ?1 AND method = ?2");
    if (rc == SQLITE_OK && !pictures)
      rc = unuse.Prepare(db_, "DELETE FROM pictures WHERE path = ?1 AND method = ?2;");
    std::vector<std::pair<std::string, std::string>> victims;
    // With a limit of 1000, signatures of 700 and three pictures of 300, the total falls from 1600
    // to 1300 to 1000: two pictures go, the third and the signatures stay.
    while (rc == SQLITE_OK && bytes > limit_) {
      const int step = sqlite3_step(walk.st);
      if (step == SQLITE_DONE) break;
      if (step != SQLITE_ROW) {
        rc = step;
        break;
      }
      // Victims are gathered first and deleted after the walk is reset, since deleting from a
      // table while a SELECT steps through it can disturb what the SELECT returns.
      victims.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(walk.st, 0)),
                           reinterpret_cast<const char*>(sqlite3_column_text(walk.st, 1)));
      bytes -= sqlite3_column_int64(walk.st, 2);
    }
    sqlite3_reset(walk.st);
    for (std::size_t i = 0; rc == SQLITE_OK && i < victims.size(); ++i) {
      for (sqlite3_stmt* st : {drop.st, unuse.st}) {
        // In the picture round `unuse` was never prepared, so its null statement is skipped.
        if (!st || rc != SQLITE_OK) continue;
        BindText(st, 1, victims[i].first);
        BindText(st, 2, victims[i].second);
        rc = Run(st);
      }
    }
    if (rc != SQLITE_OK) return rc;
    (pictures ? droppedPictures : dropped) += int(victims.size());
    // The signature round is reached only when dropping the pictures was not enough.
    if (bytes <= limit_) break;
  }
  // Marks go with their signature row. A photo that lost only its picture keeps its mark, and so
  // its place in the order.
  if (dropped > 0)
    return sqlite3_exec(db_,
                        "DELETE FROM uses WHERE NOT EXISTS (SELECT 1 FROM signatures s"
                        " WHERE s.path = uses.path AND s.method = uses.method)",
                        nullptr, nullptr, nullptr);
  return SQLITE_OK;
}

}  // namespace zb
