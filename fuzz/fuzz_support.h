// SPDX-License-Identifier: GPL-3.0-or-later
// Shared parts of the fuzz targets: a scratch folder for inputs that must be
// files, and a tiny project (four photos, a main image, a two-layer pattern)
// rendered once, whose files the project targets overwrite with fuzz input
// before they run the real load-and-render path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/file_io.h"
#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "model/project_files.h"
#include "render/render_job.h"

namespace zb::fuzz {

namespace fs = std::filesystem;

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process below the system's temporary folder.
inline const fs::path& ScratchFolder() {
  static const fs::path folder = [] {
    SyncFilesToDiskForTesting(false);  // thousands of rewrites a minute
    fs::path f = fs::temp_directory_path() / ("zb_fuzz_" + std::to_string(::getpid()));
    fs::remove_all(f);
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

// Writes the input to `name` in the scratch folder and returns its path.
inline fs::path InputFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const fs::path file = ScratchFolder() / name;
  WriteFileBytes(file, AsText(data, size));
  return file;
}

// Everything a job reports is dropped; the job runs without pauses.
struct QuietEvents : TRenderEvents {
  void Pause(int) override {}
};

// A rendered 64 x 48 project of 16 x 16 cells on two layers, kept as the
// bytes of its files so that every run starts from the same folder.
class TinyProject {
 public:
  TinyProject() {
    const fs::path root = ScratchFolder() / "studio";
    fs::create_directories(root / "photos");
    fs::create_directories(root / "masks");
    fs::create_directories(root / "projects");
    for (int i = 0; i < 4; ++i) {
      TBitmap32 p(24, 18, Color32(i * 60, 200 - i * 40, 90));
      p.FillRect(TRect{4, 4, 12 + i, 14}, Color32(250 - i * 50, i * 30, 200));
      const fs::path f = root / "photos" / ("p" + std::to_string(i) + (i % 2 ? ".jpg" : ".bmp"));
      if (i % 2)
        SaveJpeg(p, f, 85);
      else
        SaveBitmap32(p, f);
      photos_.push_back(f.string());
    }
    TBitmap32 main(32, 24, Color32(30, 90, 200));
    main.FillRect(TRect{0, 12, 32, 24}, Color32(40, 160, 40));
    SaveBitmap32(main, root / "main.bmp");
    TBitmap32 mask(8, 8, Color32(0, 0, 0));
    mask.FillRect(TRect{1, 1, 7, 7}, Color32(255, 255, 255));
    SaveBitmap32(mask, root / "masks/round.bmp");
    WriteFileBytes(root / "masks/patterndefine.ini",
                   "[brief]\nmaskcount=1\n[mask1]\nmaskname=Round\npatterncount=1\n"
                   "[mask1,pat1]\npatternname=Two\nlayercount=2\n"
                   "[mask1,pat1,layer1]\n"
                   "[mask1,pat1,layer2]\nmaskimage=round.bmp\nHorzOffset=0.5\nVertOffset=0.5\n");
    masks_ = root / "masks";

    TzbProject07 working;
    working.OrgMainimageFilename = working.MainimageFilename = (root / "main.bmp").string();
    working.MosaicWidth = 64;
    working.MosaicHeight = 48;
    working.CellWidth = working.CellHeight = 16;
    working.PageWidth = 64;
    working.PageHeight = 48;
    working.Ppi = 72;
    working.BorderSize = 2;
    TRenderEngine engine;
    Prepare(engine);
    zb8_ = CreateProjectOnDisk(working, engine.Project, root / "projects", {}, photos_,
                               engine.RenderCellImgList);
    folder_ = zb8_.parent_path();
    QuietEvents events;
    if (!RunRenderJob(engine, events)) std::abort();
    for (const auto& e : fs::directory_iterator(folder_))
      pristine_[e.path().filename().string()] = ReadFileBytes(e.path());
  }

  const fs::path& Folder() const { return folder_; }
  const fs::path& Zb8() const { return zb8_; }
  const std::map<std::string, std::string>& Files() const { return pristine_; }

  // The folder as the first render left it, with its stage set to `stage`.
  void Reset(int stage) const {
    for (const auto& e : fs::directory_iterator(folder_))
      if (!pristine_.count(e.path().filename().string())) fs::remove(e.path());
    for (const auto& [name, bytes] : pristine_) WriteFileBytes(folder_ / name, bytes);
    TzbProject07 p;
    std::vector<std::string> list;
    LoadProjectFiles(p, zb8_, list);
    if (p.ProjectStage != stage) {
      p.ProjectStage = stage;
      SaveProjectFiles(p);
    }
  }

  void Prepare(TRenderEngine& engine) const {
    engine.Catalogue = TMaskCatalogue(masks_);
    engine.IndexOptions.Threads = 1;
    engine.RenderCellImgList = photos_;
  }

  // Opens the project as the programs do and runs the job on it, when its
  // settings are small enough for a fuzz run (a sound project may be
  // gigapixels large; that is not what the run looks for).
  void OpenAndRender() const {
    TRenderEngine engine;
    Prepare(engine);
    try {
      if (!LoadProjectFiles(engine.Project, zb8_, engine.RenderCellImgList)) return;
    } catch (const std::exception&) {
      return;
    }
    const TzbProject07& p = engine.Project;
    if (std::int64_t(p.MosaicWidth) * p.MosaicHeight > 256 * 256 || p.CellWidth < 4 ||
        p.CellHeight < 4)
      return;
    QuietEvents events;
    RunRenderJob(engine, events);
  }

  // For the seed script: the files of the rendered project.
  void WriteSeeds(const std::string& name) const {
    const char* dir = std::getenv("ZB_FUZZ_SEEDS");
    if (!dir) return;
    const auto it = pristine_.find(name);
    if (it == pristine_.end()) return;
    fs::create_directories(dir);
    WriteFileBytes(fs::path(dir) / ("tiny-" + name), it->second);
  }

 private:
  std::vector<std::string> photos_;
  fs::path masks_, folder_, zb8_;
  std::map<std::string, std::string> pristine_;
};

inline const TinyProject& Tiny() {
  static const TinyProject project;
  return project;
}

}  // namespace zb::fuzz
