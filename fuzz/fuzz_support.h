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

// A folder of this process below the system's temporary folder, removed
// when the process ends normally (a crash leaves it for a look).
inline const fs::path& ScratchFolder() {
  static const fs::path folder = [] {
    SyncFilesToDiskForTesting(false);  // thousands of rewrites a minute
    fs::path f = fs::temp_directory_path() / ("zb_fuzz_" + std::to_string(::getpid()));
    fs::remove_all(f);
    fs::create_directories(f);
    // A copy that outlives the static destructors, for the exit handler.
    static const fs::path* const removed = new fs::path(f);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(*removed, ec);
    });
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

// For the seed script (ZB_FUZZ_SEEDS names the target's seed folder): small
// pictures of the kinds the demo files lack, each reaching code of its own.
// JPEG: progressive (the whole-picture coefficient buffer), turned by an
// EXIF tag, flat at the lowest quality. BMP: palettes of 1, 4 and 8 bits,
// RLE8, RLE4, 16-bit bit fields, 24 bits with the old 12-byte header, rows
// stored top-down.
inline void WritePictureSeeds(bool jpeg, bool bmp) {
  const char* dir = std::getenv("ZB_FUZZ_SEEDS");
  if (!dir) return;
  const fs::path out(dir);
  fs::create_directories(out);
  const auto save = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteFileBytes(out / name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  };
  TBitmap32 picture(21, 13, Color32(200, 40, 90));
  picture.FillRect(TRect{3, 2, 15, 9}, Color32(20, 220, 60));
  if (jpeg) {
    save("made-progressive.jpg", EncodeJpeg(picture, 80, true));
    std::vector<std::uint8_t> turned = EncodeJpeg(picture, 80);
    // APP1 "Exif" with a little-endian TIFF directory of one entry:
    // orientation (0x0112), SHORT, count 1, value 6 (a quarter turn right).
    const std::vector<std::uint8_t> app1 = {
        0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
        1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    turned.insert(turned.begin() + 2, app1.begin(), app1.end());
    save("made-exif-turned.jpg", turned);
    TBitmap32 flat(16, 16, Color32(128, 128, 128));
    save("made-flat-progressive-q1.jpg", EncodeJpeg(flat, 1, true));
  }
  if (bmp) {
    // header(bits, compression, palette entries, header size, top-down) + pixels
    const auto make = [](unsigned bits, unsigned compression, unsigned colours, unsigned header,
                         bool topDown, int width, int height,
                         const std::vector<std::uint8_t>& pixels) {
      const bool core = header == 12;
      const unsigned masks = compression == 3 ? 12 : 0;
      const unsigned offset = 14 + header + masks + colours * (core ? 3 : 4);
      std::vector<std::uint8_t> b(offset, 0);
      const auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
      };
      b[0] = 'B', b[1] = 'M';
      put(2, std::uint32_t(offset + pixels.size()), 4);
      put(10, offset, 4);
      put(14, header, 4);
      if (core) {
        put(18, std::uint32_t(width), 2), put(20, std::uint32_t(height), 2);
        put(22, 1, 2), put(24, bits, 2);
      } else {
        put(18, std::uint32_t(width), 4), put(22, std::uint32_t(topDown ? -height : height), 4);
        put(26, 1, 2), put(28, bits, 2), put(30, compression, 4);
        put(34, std::uint32_t(pixels.size()), 4), put(46, colours, 4);
        if (masks) put(54, 0xF800, 4), put(58, 0x07E0, 4), put(62, 0x001F, 4);
      }
      for (unsigned i = 0; i < colours; ++i) {
        const std::size_t at = 14 + header + masks + i * (core ? 3 : 4);
        b[at] = std::uint8_t(i * 37), b[at + 1] = std::uint8_t(255 - i * 11), b[at + 2] = std::uint8_t(i * 5);
      }
      b.insert(b.end(), pixels.begin(), pixels.end());
      return b;
    };
    std::vector<std::uint8_t> rows(4 * 4 * 4);  // 4 rows of up to 16 bytes
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::uint8_t(i * 29 + 3);
    save("made-1bit.bmp", make(1, 0, 2, 40, false, 30, 4, rows));
    std::vector<std::uint8_t> nibbles = rows;
    for (auto& v : nibbles) v &= 0x77;
    save("made-4bit-topdown.bmp", make(4, 0, 8, 40, true, 7, 4, nibbles));
    std::vector<std::uint8_t> indexes = rows;
    for (auto& v : indexes) v %= 12;
    save("made-8bit.bmp", make(8, 0, 12, 40, false, 16, 4, indexes));
    save("made-rle8.bmp", make(8, 1, 4, 40, false, 9, 3,
                               {4, 1, 0, 3, 2, 3, 1, 0, 0, 0, 2, 2, 1, 3, 0, 2, 1, 0, 0, 1}));
    save("made-rle4.bmp", make(4, 2, 6, 40, false, 9, 2, {5, 0x12, 0, 4, 0x34, 0x50, 0, 0, 0, 1}));
    save("made-16bit-fields.bmp", make(16, 3, 0, 40, false, 8, 4, rows));
    save("made-24bit-core.bmp", make(24, 0, 0, 12, false, 5, 4, rows));
  }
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
