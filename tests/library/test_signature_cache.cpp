// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>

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
                 std::int64_t limit = std::int64_t(256) << 20) const {
    TLibInfo info;
    TIndexOptions options;
    options.Threads = 2;
    options.UseCache = useCache;
    options.CacheFile = cache;
    options.Keep = keep;
    options.CachePictureSide = keep ? keep->Side : 0;
    options.CacheLimitBytes = limit;
    BuildIndex(info, photos, log, options);
    return info;
  }
};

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

  // Locked by another program: bypassed, with one line in the log.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(lib.cache.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  Lines locked;
  EXPECT_EQ(Signatures(lib.Build(locked)), expected);
  ASSERT_EQ(locked.lines.size(), 3u);
  EXPECT_EQ(locked.lines[1].rfind("Signature cache not used: ", 0), 0u) << locked.lines[1];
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

  // A cache of the older version (no pictures, no checksums) is rebuilt
  // without a word, and serves the next build.
  fs::remove(lib.cache);
  ASSERT_EQ(sqlite3_open(lib.cache.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db,
               "CREATE TABLE signatures(path TEXT, method TEXT, size INTEGER, mtime INTEGER,"
               " width INTEGER, height INTEGER, signature BLOB); PRAGMA user_version = 1;",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  Lines older, after;
  EXPECT_EQ(Signatures(lib.Build(older)), expected);
  EXPECT_EQ(older.lines, Plain());
  const TLibInfo next = lib.Build(after);
  EXPECT_EQ(Signatures(next), expected);
  EXPECT_EQ(next.CachedSignatures, 3);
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
    TSignatureCache cache(file, r.method, nullptr);
    const auto found = cache.Find(r.key);
    ASSERT_EQ(found.has_value(), r.found);
    if (!found) continue;
    EXPECT_EQ(found->Signature, value.Signature);
    EXPECT_EQ(found->Width, 640);
    EXPECT_EQ(found->PictureSide, 48);
    EXPECT_EQ(found->Picture, value.Picture);
  }

  // Any stored value changed behind the cache's back fails the checksum.
  for (const char* change : {"UPDATE signatures SET signature = zeroblob(344)",
                             "UPDATE signatures SET width = 641", "UPDATE signatures SET side = 49",
                             "UPDATE signatures SET picture = x'0102030405'",
                             "UPDATE signatures SET picture = x'0102030406'"}) {
    SCOPED_TRACE(change);
    {
      TSignatureCache cache(file, "method-a", nullptr);
      cache.Store({{key, value}});
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, change, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::vector<std::string> log;
    TSignatureCache cache(file, "method-a", [&](const std::string& line) { log.push_back(line); });
    const bool same = std::string(change).find("0405'") != std::string::npos;
    EXPECT_EQ(cache.Find(key).has_value(), same);
    EXPECT_EQ(log.empty(), same);
    if (!same) {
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
  EXPECT_EQ(lib.Build(third).CachedSignatures, 3);
  EXPECT_EQ(third.lines, Plain());
}

// The small pictures kept with the signatures serve a second build at the
// same or a smaller side without decoding; a larger side finds none.
TEST(SignatureCache, SmallPicturesServeTheNextBuild) {
  Library lib(3);
  const auto build = [&](int side, Lines& log) {
    TKeptPictures kept;
    kept.Side = side;
    kept.BudgetBytes = std::size_t(1) << 30;
    const TLibInfo info = lib.Build(log, true, &kept);
    std::vector<TSmallPicture> pictures;
    for (int i = 0; i < 3; ++i)
      pictures.push_back(kept.Find(i) ? kept.Find(i)->Small() : TSmallPicture{});
    return std::make_pair(info, pictures);
  };
  Lines l1, l2, l3, l4;
  const auto [first, decoded] = build(48, l1);
  EXPECT_EQ(first.CachedPictures, 0);
  const auto [second, cached] = build(48, l2);
  EXPECT_EQ(second.CachedSignatures, 3);
  EXPECT_EQ(second.CachedPictures, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TBitmap32& p = decoded[std::size_t(i)].Picture;
    const TBitmap32& q = cached[std::size_t(i)].Picture;
    ASSERT_EQ(p.Width(), q.Width());
    ASSERT_EQ(p.Height(), q.Height());
    EXPECT_EQ(cached[std::size_t(i)].FullWidth, 300 + 40 * i);
    EXPECT_EQ(cached[std::size_t(i)].FullHeight, 280);
    // Stored without loss: the very pixels the decode gave.
    EXPECT_TRUE(std::equal(p.Bits(), p.Bits() + p.Width() * p.Height(), q.Bits()));
  }
  const auto smaller = build(24, l3);
  EXPECT_EQ(smaller.first.CachedPictures, 3);
  EXPECT_EQ(smaller.second[0].Picture.Height(), 24);
  const auto larger = build(96, l4);
  EXPECT_EQ(larger.first.CachedSignatures, 3);
  EXPECT_EQ(larger.first.CachedPictures, 0);
}

// Past its limit the cache drops the least recently used photos, with a log
// line.
TEST(SignatureCache, LimitDropsTheLeastRecentlyUsed) {
  TempDir dir;
  const fs::path file = dir / "cache.sqlite";
  const auto entry = [](const char* path) {
    TCachedSignature v;
    v.Picture.assign(3000, 7);
    v.PictureSide = 48;
    return std::make_pair(TPhotoKey{path, 1, 2, 3}, v);
  };
  const std::int64_t limit = 3 * 3600;  // room for three rows
  {
    TSignatureCache cache(file, "m", nullptr, limit);
    cache.Store({entry("/a"), entry("/b")});
  }
  {
    TSignatureCache cache(file, "m", nullptr, limit);
    ASSERT_TRUE(cache.Find(entry("/a").first));  // /a is used again, /b is not
    cache.Store({entry("/c")});
  }
  std::vector<std::string> log;
  {
    TSignatureCache cache(file, "m", [&](const std::string& line) { log.push_back(line); }, limit);
    cache.Store({entry("/d")});
  }
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Signature cache over its limit of 10800 bytes: 1 least recently used photos dropped");
  TSignatureCache cache(file, "m", nullptr, limit);
  EXPECT_TRUE(cache.Find(entry("/a").first));
  EXPECT_FALSE(cache.Find(entry("/b").first));
  EXPECT_TRUE(cache.Find(entry("/c").first));
  EXPECT_TRUE(cache.Find(entry("/d").first));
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
