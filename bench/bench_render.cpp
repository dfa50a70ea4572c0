// End-to-end render of about 4600 cells (32 x 24 pixels on a 2244 x 1584
// canvas) from 1000 detailed 1600 x 1200 photos: the time of each stage of
// the render job, and, in the same run, the time to decode every photo once
// at full size on one thread.
//
//   bench_render [photo folder] [photo count] [index threads]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_photos.h"
#include "imaging/image_files.h"
#include "model/project_files.h"
#include "render/render_job.h"

namespace fs = std::filesystem;
using namespace zb;
using Clock = std::chrono::steady_clock;

namespace {

struct Timeline : TRenderEvents {
  std::map<std::string, Clock::time_point> at;
  void Log(const std::string& line) override {
    const std::string key = line.substr(0, line.find_first_of("0123456789:"));
    at.emplace(key, Clock::now());
  }
  void Pause(int) override {}
  double Between(const std::string& a, const std::string& b) const {
    return std::chrono::duration<double>(at.at(b) - at.at(a)).count();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zb_bench_photos";
  const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 0;
  const std::vector<std::string> photos = bench::DetailedPhotoFolder(dir, count);

  const fs::path work = fs::temp_directory_path() / "zb_bench_render";
  fs::remove_all(work);
  fs::create_directories(work / "masks");
  fs::create_directories(work / "projects");
  SaveBitmap32(TBitmap32(8, 8, Color32(255, 255, 255)), work / "masks/square.bmp");
  {
    std::FILE* f = std::fopen((work / "masks/patterndefine.ini").c_str(), "wb");
    std::fputs("[brief]\nmaskcount=1\n[mask1]\nmaskname=Square\npatterncount=1\n"
               "[mask1,pat1]\npatternname=Plain\nlayercount=1\n"
               "[mask1,pat1,layer1]\nmaskimage=square.bmp\n", f);
    std::fclose(f);
  }
  const fs::path mainImage = work / "main.jpg";
  SaveJpeg(bench::DetailedPhoto(1600, 1200, 4242), mainImage, 90);

  // Decoding every photo once at full size: the floor of any render that
  // looks at every photo.
  const auto d0 = Clock::now();
  for (const std::string& p : photos) {
    TBitmap32 picture;
    LoadImageFile32(picture, p);
  }
  const double decode = std::chrono::duration<double>(Clock::now() - d0).count();

  TRenderEngine engine;
  TRandom random(1);
  engine.Random = &random;
  engine.Catalogue = TMaskCatalogue(work / "masks");
  engine.IndexOptions.Threads = threads;
  TzbProject07 working;
  working.OrgMainimageFilename = working.MainimageFilename = mainImage.string();
  working.MainImageLoaded = 1;
  working.MosaicWidth = 2244;
  working.MosaicHeight = 1584;
  working.PageWidth = 2244;
  working.PageHeight = 1584;
  working.CellWidth = 32;
  working.CellHeight = 24;
  working.RandomLevel = 4;
  CreateProjectOnDisk(working, engine.Project, work / "projects", {}, photos, engine.RenderCellImgList);

  Timeline t;
  const auto r0 = Clock::now();
  const bool ok = RunRenderJob(engine, t);
  const double total = std::chrono::duration<double>(Clock::now() - r0).count();
  if (!ok) {
    std::fprintf(stderr, "render failed\n");
    return 1;
  }
  std::int64_t cells = 0;
  for (const TZBLayer& l : engine.Project.Layers) cells += l.CellCount;
  std::printf("%lld cells, %d photos\n", static_cast<long long>(cells), count);
  std::printf("decode every photo once (full size, one thread): %6.2f s\n", decode);
  std::printf("render job total:                                %6.2f s  (%.2f x decode)\n", total,
              total / decode);
  std::printf("  index:    %6.2f s\n", t.Between("Initalize image lib.............Start",
                                                  "Initalize image lib.............Done"));
  std::printf("  grids:    %6.2f s\n", t.Between("apply pattern", "apply pattern..............DONE"));
  std::printf("  matching: %6.2f s\n", t.Between("============rendering pattern============",
                                                  "============Pattern Rendered============"));
  std::printf("  drawing:  %6.2f s\n", t.Between("Draw Mosaics", "Draw Mosaics.......................Done"));
  std::printf("  reports:  %6.2f s\n", t.Between("usedpic ", "Project Rendered"));
  fs::remove_all(work);
  return 0;
}
