#include "procedures.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zb {

void RenderLayers(TMatcher& matcher, TzbProject07& project, TLibInfo& info, TBitmap32& mainImage,
                  TProgress& progress) {
  int active = 0;
  for (const TZBLayer& l : project.Layers) active += l.Enabled ? 1 : 0;
  progress.Log("Active Layers count:" + std::to_string(active));
  progress.Log("Init Layers .............Done");
  progress.Log("1st Render Procedure. (CycleLib) ");
  CycleLib(matcher, project, info, mainImage, progress);
  progress.Log("2nd Render Procedure. (CycleTile) ");
  CycleTile(matcher, progress);
  progress.Log("Render Layers .............Done");
}

void CycleLib(TMatcher& matcher, const TzbProject07& project, const TLibInfo& info,
              TBitmap32& mainImage, TProgress& progress) {
  // Photos that could not be read take no part.
  const int photos = std::max(info.PhotoCount, 0);
  const std::int64_t n = photos - info.SkippedCount();
  const std::int64_t cells = matcher.TotalCells();
  std::int64_t passes = project.LimitRepeat && project.MinRepeatTimes > 0 ? project.MinRepeatTimes : 0;
  if (n <= 0) passes = 0;
  else if (cells < passes * n) passes = cells / n;
  std::int64_t k = 0;
  for (std::int64_t pass = 0; pass < passes; ++pass)
    for (int p = 0; p < photos; ++p) {
      if (!info.Usable(p)) continue;
      matcher.PlacePhoto(p, mainImage);
      ++k;
      progress.Progress(int(k * 100 / cells));
      progress.Yield();
    }
}

void CycleTile(TMatcher& matcher, TProgress& progress) {
  const std::int64_t total = matcher.TotalCells();
  const std::int64_t remaining = total - matcher.PlacedCells();
  // The open cells in global order; picking the (r+1)-th open cell is then
  // a lookup instead of a walk over every cell.
  std::vector<TCellRef> open;
  for (std::int64_t g = 0; g < total; ++g) {
    const TCellRef ref = matcher.CellAt(g);
    const TLayerCell& cell = matcher.Cell(ref);
    if (!cell.Placed && cell.Priority == 1) open.push_back(ref);
  }
  const std::size_t n = open.size();
  std::int64_t k = 0;
  for (std::size_t attempt = 0; attempt < n; ++attempt) {
    const std::size_t r = matcher.Random().Random(std::uint32_t(open.size()));
    const TCellRef ref = open[r];
    matcher.AssignCellPhoto(ref.Layer, ref.Index);
    if (matcher.Cell(ref).Placed) open.erase(open.begin() + std::ptrdiff_t(r));
    ++k;
    progress.Progress(int(k * 100 / remaining));
    progress.Yield();
  }
}

}  // namespace zb
