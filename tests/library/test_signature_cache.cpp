#include <gtest/gtest.h>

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
  TLibInfo Build(Lines& log, bool useCache = true) const {
    TLibInfo info;
    TIndexOptions options;
    options.Threads = 2;
    options.UseCache = useCache;
    options.CacheFile = cache;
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
  // A photo replaced by another picture of the same size and time keeps its
  // cached signature: proof that it was not decoded again.
  const auto time = fs::last_write_time(lib.photos[1]);
  const auto size = fs::file_size(lib.photos[1]);
  std::string bytes(size, '\0');
  {
    std::ifstream in(lib.photos[2], std::ios::binary);
    in.read(bytes.data(), std::streamsize(std::min(size, fs::file_size(lib.photos[2]))));
  }
  std::ofstream(lib.photos[1], std::ios::binary).write(bytes.data(), std::streamsize(size));
  fs::last_write_time(lib.photos[1], time);
  const TLibInfo b = lib.Build(second);
  EXPECT_EQ(second.lines, Plain());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.Signature(i), a.Signature(i)) << i;

  // A changed file is signed again.
  SaveJpeg(TBitmap32(320, 240, Color32(10, 200, 30)), lib.photos[3], 90);
  Lines third;
  const TLibInfo c = lib.Build(third);
  EXPECT_EQ(c.Signature(3), ComputeSignature(TBitmap32(1, 1, Color32(10, 200, 30))));
  EXPECT_EQ(c.Signature(0), a.Signature(0));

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
}

TEST(SignatureCache, FolderAndPixelSizes) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const std::string saved = xdg ? xdg : "";
  setenv("XDG_CACHE_HOME", "/some/where", 1);
  EXPECT_EQ(DefaultSignatureCacheFile(), fs::path("/some/where/zorbel/signatures.sqlite"));
  unsetenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (home) EXPECT_EQ(DefaultSignatureCacheFile(), fs::path(home) / ".cache/zorbel/signatures.sqlite");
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
