// SPDX-License-Identifier: GPL-3.0-or-later
// A small rendered mosaic for the cell tools: 36 photos, a main image and a
// two-layer pattern whose second layer (round cells, half a cell off) lies
// over the first, rendered into a project below a temporary folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/project_files.h"
#include "render/compositing.h"
#include "render/render_job.h"
#include "small_world.h"

namespace zb::testing {

struct QuietEvents : TRenderEvents {
  std::vector<std::string> lines;
  void Log(const std::string& l) override { lines.push_back(l); }
  void Pause(int) override {}
};

// Runs a job; a failing one raises its last log line.
inline void RunJob(TRenderEngine& engine) {
  QuietEvents events;
  if (!RunRenderJob(engine, events))
    throw std::runtime_error(events.lines.empty() ? "render job refused" : events.lines.back());
}

struct CellStudio {
  std::filesystem::path dir;  // photos, masks and projects below it
  std::vector<std::string> photos;
  std::filesystem::path mainImage;

  explicit CellStudio(const std::filesystem::path& folder) : dir(folder) {
    // Twelve photos near each colour of the main image, each with a patch.
    photos = WritePhotos(dir / "photos", 36, [](int i) {
      const int base[3][3] = {{30, 90, 200}, {40, 160, 40}, {250, 230, 40}};
      const int* b = base[i % 3];
      const int v = (i / 3) * 4 - 22;
      TBitmap32 p(60, 45, Color32(std::clamp(b[0] + v, 0, 255), std::clamp(b[1] - v, 0, 255), std::clamp(b[2] + v / 2, 0, 255)));
      p.FillRect(TRect{5 + i % 7, 8, 25 + i % 20, 30}, Color32(std::clamp(b[0] - 30, 0, 255), std::clamp(b[1] + 20, 0, 255), b[2]));
      return p;
    });
    mainImage = WriteBeachImage(dir / "beach.bmp");
    WriteRoundMaskCatalogue(dir / "masks");
    std::filesystem::create_directories(dir / "projects");
  }

  // A new project of 16 x 16 cells on 320 x 240 (pages of pageWidth x
  // pageHeight when given), not rendered yet; `list` receives its photos.
  std::filesystem::path Create(TzbProject07& project, std::vector<std::string>& list, int pageWidth = 0,
                               int pageHeight = 0) {
    TzbProject07 working = SmallMosaicSettings(mainImage, pageWidth, pageHeight);
    working.BorderColor = 0x00302010;
    working.AllowHFlip = working.AllowVFlip = 1;
    working.CropCellImage = 1;
    return CreateProjectOnDisk(working, project, dir / "projects", {}, photos, list);
  }

  // The same project rendered to the end with a fixed generator.
  std::filesystem::path Render(TRenderEngine& engine, TRandom& random, int pageWidth = 0,
                               int pageHeight = 0) {
    engine.Catalogue = TMaskCatalogue(dir / "masks");
    engine.IndexOptions.Threads = 2;
    engine.Random = &random;
    const auto zb8 = Create(engine.Project, engine.RenderCellImgList, pageWidth, pageHeight);
    RunJob(engine);
    return zb8;
  }

  // Opens a saved project in a fresh engine, as the main window's "Load" does.
  static void Open(TRenderEngine& engine, TRandom& random, const std::filesystem::path& zb8,
                   const std::filesystem::path& masks) {
    engine.Catalogue = TMaskCatalogue(masks);
    engine.Random = &random;
    if (!LoadProjectFiles(engine.Project, zb8, engine.RenderCellImgList))
      throw std::runtime_error("no project " + zb8.string());
    RunJob(engine);
  }
};

// Page (x, y) of the mosaic drawn afresh from the layout, as the render
// draws it.
inline TBitmap32 FreshPage(TRenderEngine& engine, int x, int y) {
  const TzbProject07& p = engine.Project;
  const TPageGrid g = MosaicPageGrid(p);
  TBitmap32 page(g.Width, g.Height, Color32FromColor(p.BorderColor));
  TCompositor compositor(engine.Project, engine.MainImageBitmap, engine.RenderCellImgList);
  compositor.ReducedDecode = engine.ReducedDecode;
  const TRect rect{x * g.Width, y * g.Height, std::min((x + 1) * g.Width, p.MosaicWidth),
                   std::min((y + 1) * g.Height, p.MosaicHeight)};
  compositor.DrawLayers(rect, page, NoProgress());
  return page;
}

}  // namespace zb::testing
