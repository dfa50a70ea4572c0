// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end render on a folder of photographs: the time of each stage of
// the render job, the peak memory of the process, and, in the same run, the
// time to decode every photo once at full size on one thread, which the
// render times are compared with. The folder should hold real photographs
// (bench/make_photo_library.py makes 1600 x 1200 crops of Debian's
// wallpapers); when it holds fewer JPEG files than the case needs, synthetic
// detailed photos (noise, texture and edges, JPEG quality 90) are made there,
// which decode about three times slower than photographs. Two of the photos
// serve as the main images.
//
// Cases:
//   small   4620 cells of 32 x 24 on 2244 x 1584 from 1000 photos, then a
//           second project from the same photos (signatures from the cache)
//   large   45114 cells of 16 x 12 on 3506 x 2475 from 1000 photos
//   huge    100100 cells of 16 x 12 on 5200 x 3700 from 5000 photos
//   coarse  2500 cells of 96 x 72 on 4800 x 3600 from 1000 photos: the drawing
//           decodes the photos at the scale of their signatures (1/4)
//   library 4620 cells of 32 x 24 on 2244 x 1584 from 100000 photos in the
//           folder's sub-folders (make them with bench/make_photo_library.py, e.g.
//           640 x 480 in 100 folders; none are made here), then a second
//           project from the same photos; each project in a process of its
//           own, so that each has its own peak memory; and the decoding of
//           every photo at the index's reduced scale on all cores, the floor
//           of a first index
//   view    1024 cells of 48 x 36 on 1536 x 1152 from 1000 photos, for looking
//           at the drawing: BENCH_PLAIN_DRAWING=1 draws every cell from the
//           whole photo at full size (slow), BENCH_KEEP_OUTPUT=FILE keeps the
//           first project's output.bmp
// BENCH_COMPARE_PLAIN=1 (any case) draws the first project a second time from
// the whole photos, the same layout, and counts how far each error field of
// the cells moved; with BENCH_KEEP_OUTPUT that drawing is kept as FILE.plain.bmp.
//
//   bench_render [case] [photo folder] [threads|scale] [picture budget MiB] [again]
//
// threads: the core's thread count for the whole render (0 or none: the
// processors this process may run on; ZB_THREADS is read as usual). "scale"
// renders the first project once to warm the signature cache, then again at
// 1, 2, 4 and all threads (the processors of the affinity mask), and prints
// each stage's wall time side by side with its speed-up over one thread.
//
// The picture budget is the memory for the photos' pictures that the index
// pass keeps for the drawing (default: the render engine's); 0 makes the
// drawing decode every photo again. "again" also keeps the pictures that
// need a second decode in the index pass.
//
// Run one case per process: the peak memory is the process's. The signature
// cache lives in a fresh folder under the system's temporary folder, so the
// first render of a case always indexes uncached.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_photos.h"
#include "foundation/parallel.h"
#include "imaging/image_files.h"
#include "library/color_index.h"
#include "model/project_files.h"
#include "render/render_job.h"

namespace fs = std::filesystem;
using namespace zb;
using Clock = std::chrono::steady_clock;

namespace {

// Processor time of the whole process (all threads), which a machine
// shared with other work disturbs far less than the wall clock.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

struct Timeline : TRenderEvents {
  std::map<std::string, std::pair<Clock::time_point, double>> at;
  std::string used;  // the "usedpic" line: how many photos the mosaic shows
  void Log(const std::string& line) override {
    if (line.rfind("usedpic ", 0) == 0) used = line.substr(8);
    const std::string key = line.substr(0, line.find_first_of("0123456789:"));
    at.emplace(key, std::make_pair(Clock::now(), CpuSeconds()));
  }
  void Pause(int) override {}
  // Wall and processor seconds between two log lines.
  std::pair<double, double> Between(const std::string& a, const std::string& b) const {
    return {std::chrono::duration<double>(at.at(b).first - at.at(a).first).count(),
            at.at(b).second - at.at(a).second};
  }
};

void Stage(const char* name, std::pair<double, double> t) {
  std::printf("  %-10s %7.2f s wall, %7.2f s cpu\n", name, t.first, t.second);
}

struct Case {
  const char* name;
  int photos, width, height, cellWidth, cellHeight;
  bool second;  // render a second project from the same photos
  bool tree = false;  // photos from the folder's sub-folders, each project in a process of its own
};

double PeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// Creates a project over `photos` with `mainImage` and renders it; prints
// the stage times. Returns the total time, or a negative value on failure.
// The stages of a render by the wall clock, as RenderOnce prints them.
struct StageTimes {
  double total = -1, index = 0, grids = 0, matching = 0, drawing = 0, reports = 0;
};

StageTimes RenderOnce(const Case& c, const fs::path& work, const std::string& label,
                      const fs::path& mainImage, const std::vector<std::string>& photos, int threads,
                      std::size_t budget, bool again, double decode, bool plainDrawing = false,
                      std::vector<TLayerCell>* cells = nullptr, bool quiet = false) {
  SetThreadCount(threads);
  StageTimes times;
  TRenderEngine engine;
  TRandom random(1);
  engine.Random = &random;
  engine.Catalogue = TMaskCatalogue(work / "masks");
  engine.IndexOptions.Threads = threads;
  engine.PictureBudget = budget;
  engine.KeepByDecodingAgain = again;
  engine.ReducedDecode = !plainDrawing && !std::getenv("BENCH_PLAIN_DRAWING");
  TzbProject07 working;
  working.OrgMainimageFilename = working.MainimageFilename = mainImage.string();
  working.MainImageLoaded = 1;
  working.MosaicWidth = c.width;
  working.MosaicHeight = c.height;
  working.PageWidth = c.width;
  working.PageHeight = c.height;
  working.CellWidth = c.cellWidth;
  working.CellHeight = c.cellHeight;
  working.RandomLevel = 4;
  CreateProjectOnDisk(working, engine.Project, work / "projects", {}, photos, engine.RenderCellImgList);

  Timeline t;
  const auto r0 = Clock::now();
  const double c0 = CpuSeconds();
  const bool ok = RunRenderJob(engine, t);
  const double total = std::chrono::duration<double>(Clock::now() - r0).count();
  const double cpu = CpuSeconds() - c0;
  if (!ok) {
    std::fprintf(stderr, "render failed\n");
    return times;
  }
  std::int64_t cellCount = 0;
  for (const TZBLayer& l : engine.Project.Layers) {
    cellCount += l.CellCount;
    if (cells) cells->insert(cells->end(), l.Cells.begin(), l.Cells.end());
  }
  const auto wall = [&](const char* a, const char* b) { return t.Between(a, b).first; };
  times.total = total;
  times.index = wall("Initalize image lib.............Start", "Initalize image lib.............Done");
  times.grids = wall("apply pattern", "apply pattern..............DONE");
  times.matching = wall("============rendering pattern============", "============Pattern Rendered============");
  times.drawing = wall("Draw Mosaics", "Draw Mosaics.......................Done");
  times.reports = wall("usedpic ", "Project Rendered");
  if (quiet) return times;
  std::printf("%s: %lld cells of %d x %d on %d x %d, %zu photos (%s shown)\n", label.c_str(),
              static_cast<long long>(cellCount), c.cellWidth, c.cellHeight, c.width, c.height,
              photos.size(), t.used.c_str());
  std::printf("  render job %7.2f s wall, %7.2f s cpu", total, cpu);
  if (decode > 0) std::printf("  (wall %.2f x decode)", total / decode);
  std::printf("\n");
  const auto index = t.Between("Initalize image lib.............Start",
                               "Initalize image lib.............Done");
  Stage("index", index);
  std::printf("             %.0f photos per second; from the cache: %d signatures, %d small pictures\n",
              index.first > 0 ? double(photos.size()) / index.first : 0.0,
              engine.LibInfo.CachedSignatures, engine.LibInfo.CachedPictures);
  Stage("grids", t.Between("apply pattern", "apply pattern..............DONE"));
  Stage("matching", t.Between("============rendering pattern============",
                              "============Pattern Rendered============"));
  Stage("drawing", t.Between("Draw Mosaics", "Draw Mosaics.......................Done"));
  Stage("reports", t.Between("usedpic ", "Project Rendered"));
  std::printf("  peak memory so far: %.0f MiB\n", PeakMiB());
  std::fflush(stdout);
  if (const char* keep = std::getenv("BENCH_KEEP_OUTPUT"); keep && (label == "first project" || plainDrawing))
    fs::copy_file(fs::path(engine.Project.Projectpath) / "output.bmp",
                  std::string(keep) + (plainDrawing ? ".plain.bmp" : ""), fs::copy_options::overwrite_existing);
  return times;
}

// The stages at 1, 2, 4 and all threads side by side, with the speed-up of
// each over one thread.
bool PrintScaling(const Case& c, const fs::path& work, const fs::path& mainImage,
                  const std::vector<std::string>& photos, std::size_t budget, bool again) {
  std::vector<int> counts = {1, 2, 4};
  const int all = AvailableProcessors();
  std::erase_if(counts, [&](int n) { return n >= all; });
  counts.push_back(all);
  // Warms the signature cache: every render below takes its signatures from it.
  if (RenderOnce(c, work, "warm-up", mainImage, photos, 0, budget, again, 0, false, nullptr, true).total < 0)
    return false;
  std::vector<StageTimes> runs;
  for (const int n : counts) {
    runs.push_back(RenderOnce(c, work, "", mainImage, photos, n, budget, again, 0, false, nullptr, true));
    if (runs.back().total < 0) return false;
  }
  std::printf("%s: stage wall times by thread count (signature cache warm; speed-up over 1 thread)\n",
              c.name);
  std::printf("  %-9s", "stage");
  for (const int n : counts) std::printf(" | %3d thread%s     ", n, n == 1 ? " " : "s");
  std::printf("\n");
  const std::pair<const char*, double StageTimes::*> stages[] = {
      {"index", &StageTimes::index},     {"grids", &StageTimes::grids},
      {"matching", &StageTimes::matching}, {"drawing", &StageTimes::drawing},
      {"reports", &StageTimes::reports}, {"total", &StageTimes::total}};
  for (const auto& [name, field] : stages) {
    std::printf("  %-9s", name);
    for (const StageTimes& r : runs)
      std::printf(" | %6.2f s %5.2fx", r.*field, r.*field > 0 ? runs[0].*field / (r.*field) : 0.0);
    std::printf("\n");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Case> cases = {{"small", 1000, 2244, 1584, 32, 24, true},
                                   {"large", 1000, 3506, 2475, 16, 12, false},
                                   {"huge", 5000, 5200, 3700, 16, 12, false},
                                   {"coarse", 1000, 4800, 3600, 96, 72, false},
                                   {"view", 1000, 1536, 1152, 48, 36, false},
                                   {"library", 100000, 2244, 1584, 32, 24, true, true}};
  const std::string which = argc > 1 ? argv[1] : "small";
  const Case* c = nullptr;
  for (const Case& k : cases)
    if (which == k.name) c = &k;
  if (!c) {
    std::fprintf(stderr, "usage: bench_render [small|large|huge|coarse|view|library] [photo folder] [threads|scale] "
                         "[picture budget MiB] [again]\n");
    return 2;
  }
  const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "zb_bench_photos";
  const bool scale = argc > 3 && std::string(argv[3]) == "scale";
  const int threads = argc > 3 && !scale ? std::atoi(argv[3]) : 0;
  const std::size_t budget =
      argc > 4 ? std::size_t(std::atoll(argv[4])) << 20 : kDefaultPictureBudget;
  const bool again = argc > 5 && std::string(argv[5]) == "again";
  std::printf("picture budget %zu MiB%s; %d processors available, %d threads\n", budget >> 20,
              again ? ", pictures kept also by a second decode" : "", AvailableProcessors(),
              threads > 0 ? threads : ThreadCount());
  const std::vector<std::string> photos =
      c->tree ? bench::PhotoTree(dir, c->photos) : bench::PhotoFolder(dir, c->photos);
  if (photos.empty()) {
    std::fprintf(stderr, "%s holds fewer than %d JPEG photos in its sub-folders: make them with "
                         "bench/make_photo_library.py\n", dir.c_str(), c->photos);
    return 1;
  }

  const fs::path work = fs::temp_directory_path() / ("zb_bench_render_" + which);
  fs::remove_all(work);
  fs::create_directories(work / "projects");
  fs::create_directories(work / "cache");
  setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
  bench::SquareMaskCatalogue(work / "masks");
  // Main images: two of the photos (a real photograph when the folder holds
  // them), copied so that the project's files are its own.
  const fs::path mainImage = work / "main.jpg", secondImage = work / "main2.jpg";
  fs::copy_file(photos[photos.size() / 3], mainImage);
  fs::copy_file(photos[photos.size() * 2 / 3], secondImage);

  if (scale) {
    const bool ok = PrintScaling(*c, work, mainImage, photos, budget, again);
    fs::remove_all(work);
    return ok ? 0 : 1;
  }

  // Decoding every photo once at full size: the floor of any render that
  // looks at every photo with the plain loader.
  // BENCH_SKIP_DECODE=1 leaves it out (for profiles of the render alone).
  // `decode` stays 0 then, and no ratio to it is printed.
  double decode = 0;
  if (!std::getenv("BENCH_SKIP_DECODE")) {
    const auto d0 = Clock::now();
    const double dc0 = CpuSeconds();
    for (const std::string& p : photos) {
      TBitmap32 picture;
      LoadImageFile32(picture, p);
    }
    decode = std::chrono::duration<double>(Clock::now() - d0).count();
    std::printf("decode every photo once (full size, one thread): %.2f s wall, %.2f s cpu\n", decode,
                CpuSeconds() - dc0);
    std::fflush(stdout);
  }

  // The floor of a first index: every photo decoded at the index's reduced
  // scale, on all cores, nothing else. On threads of its own, not the core's
  // pool: the projects run in forked processes, which must find no pool
  // started (a process forked after it works on one thread).
  if (c->tree && !std::getenv("BENCH_SKIP_DECODE")) {
    const auto d0 = Clock::now();
    std::atomic<std::size_t> next{0};
    {
      std::vector<std::jthread> workers;
      const unsigned n = threads > 0 ? unsigned(threads) : std::max(1u, std::thread::hardware_concurrency());
      for (unsigned t = 0; t < n; ++t)
        workers.emplace_back([&] {
          std::vector<std::uint8_t> bytes;
          for (std::size_t i; (i = next++) < photos.size();) {
            TBitmap32 picture;
            if (ReadPictureFile(photos[i], bytes))
              DecodePicture32AtLeast(picture, bytes, photos[i], kSignatureDecodeSide);
          }
        });
    }
    std::printf("decode every photo once (reduced scale, all cores): %.2f s wall\n",
                std::chrono::duration<double>(Clock::now() - d0).count());
    std::fflush(stdout);
  }
  // Each project in a process of its own: its peak memory is its own.
  if (c->tree) {
    for (const auto& [label, image] : {std::pair<std::string, fs::path>{"first project (cold cache)", mainImage},
                                       {"second project, same photos (warm cache)", secondImage}}) {
      std::fflush(stdout);  // nothing printed twice by the child
      const pid_t child = fork();
      if (child == 0) _exit(RenderOnce(*c, work, label, image, photos, threads, budget, again, decode).total < 0);
      int status = 0;
      rusage u{};
      wait4(child, &status, 0, &u);
      std::printf("  peak memory of this project: %.0f MiB\n", double(u.ru_maxrss) / 1024.0);
      std::fflush(stdout);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    fs::remove_all(work);
    return 0;
  }

  // BENCH_COMPARE_PLAIN=1: the first project drawn again from the whole
  // photos at full size, the same layout; how far the working size moves the
  // cells' error fields, on photographs.
  std::vector<TLayerCell> working, plain;
  const bool compare = std::getenv("BENCH_COMPARE_PLAIN") != nullptr;
  if (RenderOnce(*c, work, "first project", mainImage, photos, threads, budget, again, decode, false,
                 compare ? &working : nullptr).total < 0)
    return 1;
  if (compare) {
    if (RenderOnce(*c, work, "the same, drawn from the whole photos", mainImage, photos, threads, budget,
                   again, decode, true, &plain).total < 0 || plain.size() != working.size())
      return 1;
    const std::pair<const char*, std::int32_t TLayerCell::*> fields[] = {
        {"AvgColorError", &TLayerCell::AvgColorError}, {"MaxColorError", &TLayerCell::MaxColorError},
        {"MainAlpha", &TLayerCell::MainAlpha},         {"ErrorBefore", &TLayerCell::ErrorBefore},
        {"ErrorAfter", &TLayerCell::ErrorAfter}};
    std::size_t samePhoto = 0;
    for (std::size_t i = 0; i < working.size(); ++i)
      samePhoto += working[i].PhotoIndex == plain[i].PhotoIndex && working[i].FlipH == plain[i].FlipH &&
                   working[i].FlipV == plain[i].FlipV;
    std::printf("error fields, working size against the whole photo, %zu cells (%zu with the same photo):\n",
                working.size(), samePhoto);
    for (const auto& [name, field] : fields) {
      std::size_t within[3] = {0, 0, 0}, beyond = 0;
      int most = 0;
      for (std::size_t i = 0; i < working.size(); ++i) {
        const int d = std::abs(working[i].*field - plain[i].*field);
        most = std::max(most, d);
        if (d <= 2) ++within[d]; else ++beyond;
      }
      std::printf("  %-14s equal %zu, 1 apart %zu, 2 apart %zu, more %zu (most %d)\n", name, within[0],
                  within[1], within[2], beyond, most);
    }
  }
  if (c->second &&
      RenderOnce(*c, work, "second project, same photos", secondImage, photos, threads, budget,
                 again, decode).total < 0)
    return 1;
  std::printf("peak memory: %.0f MiB\n", PeakMiB());
  fs::remove_all(work);
  return 0;
}
