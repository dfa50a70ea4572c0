// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include <sqlite3.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "library/color_index.h"
#include "library/signature.h"
#include "library/signature_cache.h"
#include "temp_dir.h"
#include "../imaging/random_bitmap.h"

namespace zb {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Runs index builds against an SQLite signature cache on disk and checks that signatures, hit
// counts and log lines come out right when the cache is fresh, stale, damaged, locked, of an older
// layout or over its limit. Library writes random JPEGs and names a cache file in one temporary
// folder, Build runs BuildIndex over them, and Lines collects the log for exact comparison. Other
// tests use TSignatureCache directly with hand-made keys. Several open the same database through
// sqlite3 between two builds, so the order of build, change and rebuild is what each test is
// about.
std::vector<ColorSignature> Signatures(const TLibInfo& info) {
  std::vector<ColorSignature> s;
  for (int i = 0; i < info.PhotoCount; ++i) s.push_back(info.Signature(i));
  return s;
}

struct Lines : TProgress {
  std::vector<std::string> lines;
  void Log(const std::string& line) override { lines.push_back(line); }
};

struct Library {
  TempDir dir;
  std::vector<std::string> photos;
  fs::path cache;
  explicit Library(int n) : cache(dir / "cache/signatures.sqlite") {
    for (int i = 0; i < n; ++i) {
      photos.push_back((dir / ("photo" + std::to_string(i) + ".jpg")).string());
      SaveJpeg(testing::RandomBitmap(300 + 40 * i, 280, unsigned(i)), photos.back(), 90);
    }
  }
  TLibInfo Build(Lines& log, bool useCache = true, TKeptPictures* keep = nullptr,
                 std::int64_t limit = std::int64_t(256) << 20, int waitMs = kSignatureCacheWaitMs) const {
    TLibInfo info;
    TIndexOptions options;
    options.Threads = 2;
    options.UseCache = useCache;
    options.CacheFile = cache;
    options.Keep = keep;
    options.CachePictureSide = keep ? keep->Side : 0;
    options.CacheLimitBytes = limit;
    options.CacheWaitMs = waitMs;
    BuildIndex(info, photos, log, options);
    return info;
  }
};

// The whole log of a build that met no cache trouble. Tests compare it letter for letter, so the
// spelling must match what the build writes. A cache message comes between these two lines, which
// is why the tests look for it at lines[1].
std::vector<std::string> Plain() {
  return {"Initalize image lib.............Start", "Initalize image lib.............Done"};
}

TEST(SignatureCache, SecondBuildTakesTheSignaturesFromTheCache) {
  Library lib(4);
  Lines first, second;
  const TLibInfo a = lib.Build(first);
  EXPECT_EQ(first.lines, Plain());
  ASSERT_TRUE(fs::exists(lib.cache));
  for (int i = 0; i < 4; ++i) {  // the same signatures as signed directly
    TBitmap32 p;
    LoadPhotoForSignature(p, lib.photos[std::size_t(i)], true);
    EXPECT_EQ(a.Signature(i), ComputeSignature(p));
  }
  const TLibInfo b = lib.Build(second);
  EXPECT_EQ(second.lines, Plain());
  EXPECT_EQ(b.CachedSignatures, 4);  // none decoded again
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.Signature(i), a.Signature(i)) << i;

  // A changed file is signed again, and its new row is the one found next.
  SaveJpeg(TBitmap32(320, 240, Color32(10, 200, 30)), lib.photos[3], 90);
  const ColorSignature green = ComputeSignature(TBitmap32(1, 1, Color32(10, 200, 30)));
  Lines third, fourth;
  const TLibInfo c = lib.Build(third);
  EXPECT_EQ(third.lines, Plain());  // a new key, not a damaged row
  EXPECT_EQ(c.CachedSignatures, 3);
  EXPECT_EQ(c.Signature(3), green);
  EXPECT_EQ(c.Signature(0), a.Signature(0));
  const TLibInfo d = lib.Build(fourth);
  EXPECT_EQ(d.CachedSignatures, 4);
  EXPECT_EQ(d.Signature(3), green);

  // A file written again with the same size and its modification time set
  // back is signed again: its change time has moved.
  const fs::path bmp = lib.dir / "same.bmp";
  SaveBitmap32(TBitmap32(16, 16, Color32(200, 0, 0)), bmp);
  const auto time = fs::last_write_time(bmp);
  Library same(0);
  same.photos = {bmp.string()};
  Lines l1, l2;
  EXPECT_EQ(same.Build(l1).Signature(0), ComputeSignature(TBitmap32(1, 1, Color32(200, 0, 0))));
  SaveBitmap32(TBitmap32(16, 16, Color32(0, 0, 200)), bmp);
  fs::last_write_time(bmp, time);
  EXPECT_EQ(same.Build(l2).Signature(0), ComputeSignature(TBitmap32(1, 1, Color32(0, 0, 200))));
  EXPECT_EQ(l2.lines, Plain());

  // The photo's pixel size is kept with it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(lib.cache.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT width, height FROM signatures WHERE path = ?1", -1, &st, nullptr),
            SQLITE_OK);
  const std::string path = fs::absolute(lib.photos[2]).lexically_normal().string();
  sqlite3_bind_text(st, 1, path.c_str(), -1, SQLITE_TRANSIENT);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 380);
  EXPECT_EQ(sqlite3_column_int(st, 1), 280);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST(SignatureCache, DamagedOrLockedCacheNeverFailsTheBuild) {
  Library lib(3);
  Lines plainLog;
  const std::vector<ColorSignature> expected = Signatures(lib.Build(plainLog, false));
  EXPECT_FALSE(fs::exists(lib.cache));  // --no-cache writes nothing

  // Not a database: made anew, with one line in the log.
  fs::create_directories(lib.cache.parent_path());
  std::ofstream(lib.cache, std::ios::binary) << std::string(5000, 'x');
  Lines damaged;
  EXPECT_EQ(Signatures(lib.Build(damaged)), expected);
  ASSERT_EQ(damaged.lines.size(), 3u);
  EXPECT_EQ(damaged.lines[1].rfind("Signature cache damaged, made anew: ", 0), 0u) << damaged.lines[1];
  Lines again;
  EXPECT_EQ(Signatures(lib.Build(again)), expected);
  EXPECT_EQ(again.lines, Plain());

  // Locked by another program for longer than the wait: bypassed, with one
  // line in the log.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(lib.cache.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  Lines locked;
  EXPECT_EQ(Signatures(lib.Build(locked, true, nullptr, std::int64_t(256) << 20, 50)), expected);
  ASSERT_EQ(locked.lines.size(), 3u);
  EXPECT_EQ(locked.lines[1], "Signature cache not used: " + lib.cache.string() + ": database is locked");
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  // A table of another layout is made anew as well.
  fs::remove(lib.cache);
  ASSERT_EQ(sqlite3_open(lib.cache.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE signatures(x INTEGER)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  Lines other;
  EXPECT_EQ(Signatures(lib.Build(other)), expected);
  ASSERT_EQ(other.lines.size(), 3u);
  EXPECT_EQ(other.lines[1].rfind("Signature cache damaged, made anew: ", 0), 0u) << other.lines[1];

  // A cache of an older version is rebuilt, with a line, and serves the
  // next build; one of a newer version is left as it is and not used.
  for (const int version : {1, 3, 99}) {
    SCOPED_TRACE(version);
    fs::remove(lib.cache);
    ASSERT_EQ(sqlite3_open(lib.cache.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 ("CREATE TABLE signatures(path TEXT, method TEXT, size INTEGER, mtime INTEGER,"
                  " width INTEGER, height INTEGER, signature BLOB); PRAGMA user_version = " +
                  std::to_string(version))
                     .c_str(),
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Lines first, after;
    EXPECT_EQ(Signatures(lib.Build(first)), expected);
    ASSERT_EQ(first.lines.size(), 3u);
    const TLibInfo next = lib.Build(after);
    EXPECT_EQ(Signatures(next), expected);
    if (version < 99) {
      EXPECT_EQ(first.lines[1], "Signature cache of an older version made anew: " + lib.cache.string());
      EXPECT_EQ(after.lines, Plain());
      EXPECT_EQ(next.CachedSignatures, 3);
      continue;
    }
    EXPECT_EQ(first.lines[1],
              "Signature cache of a newer version (99) left alone and not used: " + lib.cache.string());
    EXPECT_EQ(after.lines, first.lines);
    ASSERT_EQ(sqlite3_open(lib.cache.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM signatures", -1, &st, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);  // untouched
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
}

// Another program that holds the cache's write lock for a while (a render
// writing its rows) is waited for: no row of this build is lost to it.
TEST(SignatureCache, WriterWaitsForAnotherWriter) {
  Library lib(3);
  Lines first;
  lib.Build(first, false);
  fs::create_directories(lib.cache.parent_path());
  {
    TSignatureCache made(lib.cache, "m", nullptr);  // the schema, so that the lock can be taken
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(lib.cache.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO uses VALUES ('/x', 'm', 1);", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  });
  Lines busy, after;
  lib.Build(busy);
  release.join();
  sqlite3_close(db);
  EXPECT_EQ(busy.lines, Plain());
  EXPECT_EQ(lib.Build(after).CachedSignatures, 3);
  EXPECT_EQ(after.lines, Plain());
}

// Messages of a cache that cannot be used as a whole: no folder to keep it
// in names no empty path; a read-only one serves its rows and says that it
// keeps no new ones.
TEST(SignatureCache, ReadOnlyAndMissingFolder) {
  Library lib(3);
  Lines fill;
  lib.Build(fill);
  std::vector<std::string> log;
  TSignatureCache none("", "m", [&](const std::string& line) { log.push_back(line); });
  EXPECT_FALSE(none.Usable());
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Signature cache not used: no cache folder (neither XDG_CACHE_HOME nor HOME is set)"}));

  if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  fs::permissions(lib.cache, fs::perms::owner_read);
  lib.photos.push_back((lib.dir / "new.jpg").string());
  SaveJpeg(testing::RandomBitmap(100, 80, 9), lib.photos.back(), 90);
  Lines readOnly;
  const TLibInfo info = lib.Build(readOnly);
  EXPECT_EQ(info.CachedSignatures, 3);
  EXPECT_EQ(readOnly.lines,
            (std::vector<std::string>{Plain()[0],
                                      "Signature cache read-only, its rows used but new ones not kept: " +
                                          lib.cache.string(),
                                      Plain()[1]}));
  fs::permissions(lib.cache, fs::perms::owner_read | fs::perms::owner_write);
}

// A row is found only by the exact key it was stored with and the method that
// made it, and only while its values pass the row's checksum.
TEST(SignatureCache, RowsAreFoundByTheirWholeKeyAndChecksum) {
  TempDir dir;
  const fs::path file = dir / "cache.sqlite";
  const TPhotoKey key{"/photos/a.jpg", 1000, 2000, 3000};
  TCachedSignature value;
  value.Signature = ComputeSignature(TBitmap32(4, 4, Color32(1, 2, 3)));
  value.Width = 640;
  value.Height = 480;
  value.PictureSide = 48;
  value.Picture = {1, 2, 3, 4, 5};
  {
    TSignatureCache cache(file, "method-a", nullptr);
    cache.Store({{key, value}});
  }
  struct Row {
    const char* what;
    TPhotoKey key;
    const char* method;
    bool found;
  } rows[] = {{"the same key", key, "method-a", true},
              {"another method", key, "method-b", false},
              {"another size", {key.Path, 1001, 2000, 3000}, "method-a", false},
              {"another modification time", {key.Path, 1000, 2001, 3000}, "method-a", false},
              {"another change time", {key.Path, 1000, 2000, 3001}, "method-a", false},
              {"another path", {"/photos/b.jpg", 1000, 2000, 3000}, "method-a", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A row of another key is not a damaged row: no line for it.
    std::vector<std::string> log;
    TSignatureCache cache(file, r.method, [&](const std::string& line) { log.push_back(line); });
    const auto found = cache.Find(r.key);
    EXPECT_EQ(log, std::vector<std::string>{});
    ASSERT_EQ(found.has_value(), r.found);
    EXPECT_EQ(cache.Picture(r.key, 48).empty(), !r.found);
    if (!found) continue;
    EXPECT_EQ(found->Signature, value.Signature);
    EXPECT_EQ(found->Width, 640);
    EXPECT_EQ(found->PictureSide, 48);
    EXPECT_TRUE(found->Picture.empty());  // read only when asked for
    EXPECT_EQ(cache.Picture(r.key, 48), value.Picture);
    EXPECT_TRUE(cache.Picture(r.key, 47).empty());
  }

  // Any stored value changed behind the cache's back fails the checksum:
  // a signature row is logged and signed again, a picture serves nothing.
  const struct Change {
    const char* sql;
    bool signatureFound, pictureFound;
  } changes[] = {{"UPDATE signatures SET signature = zeroblob(344)", false, true},
                 {"UPDATE signatures SET width = 641", false, true},
                 {"UPDATE signatures SET side = 49", false, true},
                 {"UPDATE pictures SET side = 47", true, false},
                 {"UPDATE pictures SET picture = x'0102030406'", true, false},
                 {"UPDATE pictures SET picture = x'0102030405'", true, true},
                 {"UPDATE uses SET used = 7", true, true}};
  for (const Change& change : changes) {
    SCOPED_TRACE(change.sql);
    {
      TSignatureCache cache(file, "method-a", nullptr);
      cache.Store({{key, value}});
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, change.sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::vector<std::string> log;
    TSignatureCache cache(file, "method-a", [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(cache.Find(key).has_value(), change.signatureFound);
    EXPECT_EQ(cache.Picture(key, 48).empty(), !change.pictureFound);
    EXPECT_EQ(log.empty(), change.signatureFound);
    if (!change.signatureFound) {
      EXPECT_EQ(log[0], "Signature cache entry damaged, signed again: /photos/a.jpg");
    }
  }
}

// A damaged row is signed again in a build, and the new row serves the next.
TEST(SignatureCache, DamagedRowIsSignedAgain) {
  Library lib(3);
  Lines first, second, third;
  const TLibInfo a = lib.Build(first);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(lib.cache.c_str(), &db), SQLITE_OK);
  const std::string path = fs::absolute(lib.photos[1]).lexically_normal().string();
  // Only the row of photo 1 is damaged, so the next build finds the other two and signs one again.
  ASSERT_EQ(sqlite3_exec(db, ("UPDATE signatures SET signature = zeroblob(344) WHERE path = '" + path + "'").c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const TLibInfo b = lib.Build(second);
  EXPECT_EQ(Signatures(b), Signatures(a));
  EXPECT_EQ(b.CachedSignatures, 2);
  EXPECT_EQ(second.lines,
            (std::vector<std::string>{Plain()[0], "Signature cache entry damaged, signed again: " + path,
                                      Plain()[1]}));
  // Three hits and a plain log show that the new signature replaced the damaged row.
  EXPECT_EQ(lib.Build(third).CachedSignatures, 3);
  EXPECT_EQ(third.lines, Plain());
}

// The small pictures kept with the signatures serve a second build at the
// same side without decoding, read one by one when asked for; a build at
// another side finds none (a picture reduced from a larger one is not the
// picture the decode gives), unless the picture is the whole photo.
TEST(SignatureCache, SmallPicturesServeTheNextBuild) {
  Library lib(3);
  lib.photos.push_back((lib.dir / "tiny.jpg").string());  // smaller than the side: kept whole
  SaveJpeg(testing::RandomBitmap(50, 40, 7), lib.photos.back(), 90);
  const auto build = [&](int side, Lines& log, std::size_t budget) {
    TKeptPictures kept;
    kept.Side = side;
    kept.BudgetBytes = budget;
    const TLibInfo info = lib.Build(log, true, &kept);
    std::vector<TSmallPicture> pictures;
    for (int i = 0; i < 4; ++i)
      pictures.push_back(kept.Find(i) ? kept.Find(i)->Small() : kept.FromCache(i));
    return std::make_pair(info, pictures);
  };
  const auto same = [](const TSmallPicture& a, const TSmallPicture& b) {
    const TBitmap32 &p = a.Picture, &q = b.Picture;
    return p.Width() == q.Width() && p.Height() == q.Height() && a.FullWidth == b.FullWidth &&
           a.FullHeight == b.FullHeight && std::equal(p.Bits(), p.Bits() + p.Width() * p.Height(), q.Bits());
  };
  Lines l1, l2, l3, l4;
  const auto [first, decoded] = build(48, l1, std::size_t(1) << 30);
  EXPECT_EQ(first.CachedPictures, 0);
  const auto [second, cached] = build(48, l2, 0);  // nothing in memory: all from the cache
  EXPECT_EQ(second.CachedSignatures, 4);
  EXPECT_EQ(second.CachedPictures, 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(cached[std::size_t(i)].Picture.Empty());
    // Stored without loss: the very pixels the decode gave.
    EXPECT_TRUE(same(decoded[std::size_t(i)], cached[std::size_t(i)]));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadPictureFile(lib.photos[std::size_t(i)], bytes));
    EXPECT_TRUE(same(cached[std::size_t(i)], DecodeSmallPicture(bytes, lib.photos[std::size_t(i)], 48)));
  }
  EXPECT_EQ(cached[1].FullWidth, 340);
  EXPECT_EQ(cached[1].FullHeight, 280);
  for (const int side : {24, 96}) {
    SCOPED_TRACE(side);
    Lines log;
    const auto other = build(side, log, 0);
    EXPECT_EQ(other.first.CachedSignatures, 4);
    EXPECT_EQ(other.first.CachedPictures, 1);  // the tiny photo, whole
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(other.second[std::size_t(i)].Picture.Empty());
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadPictureFile(lib.photos[3], bytes));
    EXPECT_TRUE(same(other.second[3], DecodeSmallPicture(bytes, lib.photos[3], side)));
  }
}

// Past its limit the cache drops the small pictures of the least recently
// used photos first, and then those photos, with a log line.
TEST(SignatureCache, LimitDropsTheLeastRecentlyUsed) {
  const struct Case {
    int pictureBytes;
    std::int64_t limit;
    const char* line;
    std::vector<bool> found, pictures;  // of /a, /b, /c, /d
  } cases[] = {
      // Rows of 467 bytes and pictures of 3043: room for three photos.
      {3000, 3 * 3510 + 100, "the small pictures of 2 least recently used photos dropped",
       {true, true, true, true}, {false, false, true, true}},
      {0, 3 * 467 + 100, "1 least recently used photos dropped", {true, false, true, true},
       {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    const fs::path file = dir / "cache.sqlite";
    const auto entry = [&](const char* path) {
      TCachedSignature v;
      v.Picture.assign(std::size_t(c.pictureBytes), 7);
      v.PictureSide = 48;
      return std::make_pair(TPhotoKey{path, 1, 2, 3}, v);
    };
    {
      TSignatureCache cache(file, "m", nullptr, c.limit);
      cache.Store({entry("/a"), entry("/b")});
    }
    {
      TSignatureCache cache(file, "m", nullptr, c.limit);
      ASSERT_TRUE(cache.Find(entry("/a").first));  // /a is used again, /b is not
      cache.Store({entry("/c")});
    }
    std::vector<std::string> log;
    {
      TSignatureCache cache(file, "m", [&](const std::string& line) { log.push_back(line); }, c.limit);
      cache.Store({entry("/d")});
    }
    EXPECT_EQ(log, std::vector<std::string>{"Signature cache over its limit of " + std::to_string(c.limit) +
                                            " bytes: " + c.line});
    TSignatureCache cache(file, "m", nullptr, c.limit);
    for (int i = 0; i < 4; ++i) {
      const TPhotoKey key = entry(std::string(1, '/').append(1, char('a' + i)).c_str()).first;
      const auto found = cache.Find(key);
      EXPECT_EQ(found.has_value(), c.found[std::size_t(i)]) << i;
      EXPECT_EQ(!cache.Picture(key, 48).empty(), c.pictures[std::size_t(i)]) << i;
      // A dropped picture is not offered to the drawing.
      if (found) {
        EXPECT_EQ(found->PictureSide, c.pictures[std::size_t(i)] ? 48 : 0) << i;
      }
    }
  }
}

TEST(SignatureCache, FolderAndPixelSizes) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const std::string saved = xdg ? xdg : "";
  setenv("XDG_CACHE_HOME", "/some/where", 1);
  EXPECT_EQ(DefaultSignatureCacheFile(), fs::path("/some/where/zorbel/signatures.sqlite"));
  unsetenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (home) {
    EXPECT_EQ(DefaultSignatureCacheFile(), fs::path(home) / ".cache/zorbel/signatures.sqlite");
  }
  setenv("XDG_CACHE_HOME", saved.c_str(), 1);

  TempDir dir;
  SaveBitmap32(TBitmap32(7, 5), dir / "a.bmp");
  SaveJpeg(TBitmap32(33, 17), dir / "b.jpg", 80);
  EXPECT_EQ(PhotoPixelSize(dir / "a.bmp"), (std::pair<std::int32_t, std::int32_t>{7, 5}));
  EXPECT_EQ(PhotoPixelSize(dir / "b.jpg"), (std::pair<std::int32_t, std::int32_t>{33, 17}));
  EXPECT_EQ(PhotoPixelSize(dir.Write("c.txt", "hello")), (std::pair<std::int32_t, std::int32_t>{0, 0}));
}

}  // namespace
}  // namespace zb
