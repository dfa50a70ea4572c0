#include "matcher.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdlib>

namespace zb {

// The 8 x 8 blocks and the average of a signature, split into channels.
// Channel order B, G, R, the order in which differences are summed.
struct TBlocks {
  std::array<std::array<std::int32_t, 3>, 64> bgr;
  std::array<std::int32_t, 64> y;
  std::array<std::int32_t, 3> avg;  // B, G, R
  std::int32_t avgY;
};

namespace {

TBlocks Unpack(const ColorSignature& s) {
  TBlocks b;
  for (int q = 0; q < 64; ++q) {
    const PackedColor p = s[22 + q];
    b.bgr[std::size_t(q)] = {PackedB(p), PackedG(p), PackedR(p)};
    b.y[std::size_t(q)] = PackedY(p);
  }
  b.avg = {PackedB(s[1]), PackedG(s[1]), PackedR(s[1])};
  b.avgY = PackedY(s[1]);
  return b;
}

constexpr int kOrient0 = 1, kOrientH = 2, kOrientV = 4, kOrientHV = 8;

int OrientationsFor(bool allowH, bool allowV) {
  if (allowH && allowV) return kOrient0 | kOrientH | kOrientV | kOrientHV;
  if (allowH) return kOrient0 | kOrientH;
  if (allowV) return kOrient0 | kOrientV;
  return kOrient0;
}

// The block difference of the wanted orientations (0, H, V, HV) of the
// photo against the cell. Each sum runs over the cell's blocks row by row and
// over the channels B, G, R, accumulating in double precision.
void BlockDifferences(const TBlocks& photo, const TBlocks& cell, const std::array<int, 3>& shift,
                      const LuminanceProfile* weights, bool mono, int orientations,
                      std::int32_t out[4]) {
  std::array<std::array<std::int32_t, 3>, 64> v;
  for (std::size_t q = 0; q < 64; ++q)
    for (std::size_t ch = 0; ch < 3; ++ch)
      v[q][ch] = std::clamp((mono ? photo.y[q] : photo.bgr[q][ch]) - shift[ch], 0, 255);

  double sum[4] = {0, 0, 0, 0};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const std::size_t q = std::size_t(8 * r + c);
      const auto& target = cell.bgr[q];
      const double w = weights ? double((*weights)[21 + q]) : 1.0;
      const std::size_t from[4] = {q, std::size_t(8 * r + 7 - c), std::size_t(8 * (7 - r) + c),
                                   std::size_t(8 * (7 - r) + 7 - c)};
      for (int o = 0; o < 4; ++o) {
        if (!(orientations & (1 << o))) continue;
        const auto& src = v[from[o]];
        for (std::size_t ch = 0; ch < 3; ++ch) {
          const std::int32_t e = src[ch] - target[ch];
          if (weights)
            sum[o] += double(e * e) * w;
          else
            sum[o] += double(e * e);
        }
      }
    }
  for (int o = 0; o < 4; ++o) out[o] = std::int32_t(std::trunc(sum[o]));
}

MatchResult ChooseOrientation(const std::int32_t d[4], bool allowH, bool allowV) {
  MatchResult r{d[0], 0, 0};
  if (allowH && allowV) {
    const int k = BestOfFour(d[0], d[1], d[2], d[3]);
    r.Diff = d[k - 1];
    r.FlipH = (k == 2 || k == 4) ? 1 : 0;
    r.FlipV = (k == 3 || k == 4) ? 1 : 0;
  } else if (allowH) {
    if (d[1] < d[0]) r = {d[1], 0, 1};
  } else if (allowV) {
    if (d[2] < d[0]) r = {d[2], 1, 0};
  }
  return r;
}

// Photo average minus cell average per channel B, G, R; a grey photo
// compares its luminance with each cell channel.
std::array<int, 3> AverageOffsets(const TBlocks& photo, const TBlocks& cell, bool mono) {
  std::array<int, 3> d{};
  for (std::size_t ch = 0; ch < 3; ++ch) d[ch] = (mono ? photo.avgY : photo.avg[ch]) - cell.avg[ch];
  return d;
}

std::array<int, 3> CurveShift(const std::array<int, 3>& d, const TCurveTable& curve) {
  std::array<int, 3> s{};
  for (std::size_t ch = 0; ch < 3; ++ch)
    s[ch] = d[ch] * curve[std::size_t(std::min(std::abs(d[ch]), 255))] / 255;
  return s;
}

MatchResult Weighted(const TBlocks& photo, const TBlocks& cell, const TCurveTable& curve,
                     const LuminanceProfile& weights, bool mono, bool allowH, bool allowV) {
  std::int32_t d[4];
  BlockDifferences(photo, cell, CurveShift(AverageOffsets(photo, cell, mono), curve), &weights,
                   mono, OrientationsFor(allowH, allowV), d);
  return ChooseOrientation(d, allowH, allowV);
}

MatchResult Flip(const TBlocks& photo, const TBlocks& cell, int percent, bool mono, bool allowH,
                 bool allowV) {
  std::array<int, 3> shift = AverageOffsets(photo, cell, mono);
  for (int& s : shift) s = percent * s / 100;
  std::int32_t d[4];
  BlockDifferences(photo, cell, shift, nullptr, mono, OrientationsFor(allowH, allowV), d);
  return ChooseOrientation(d, allowH, allowV);
}

}  // namespace

int BestOfFour(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  int best = 1;
  std::int32_t v = a;
  if (b < v) best = 2, v = b;
  if (c < v) best = 3, v = c;
  if (d < v) best = 4;
  return best;
}

MatchResult FlipDifference(const ColorSignature& photo, const ColorSignature& cell, int percent,
                           bool mono, bool allowH, bool allowV) {
  return Flip(Unpack(photo), Unpack(cell), percent, mono, allowH, allowV);
}

MatchResult OrientedDifference(const ColorSignature& photo, const ColorSignature& cell,
                               bool flipV, bool flipH, bool mono) {
  std::int32_t d[4];
  const int o = flipH && flipV ? kOrientHV : flipH ? kOrientH : flipV ? kOrientV : kOrient0;
  BlockDifferences(Unpack(photo), Unpack(cell), {0, 0, 0}, nullptr, mono, o, d);
  return MatchResult{d[std::countr_zero(unsigned(o))], std::uint8_t(flipV ? 1 : 0),
                     std::uint8_t(flipH ? 1 : 0)};
}

MatchResult WeightedFlipDifference(const ColorSignature& photo, const ColorSignature& cell,
                                   const TCurveTable& curve, const LuminanceProfile& weights,
                                   bool mono, bool allowH, bool allowV) {
  return Weighted(Unpack(photo), Unpack(cell), curve, weights, mono, allowH, allowV);
}

// ---------------------------------------------------------------------------

TMatcher::TMatcher(TzbProject07& project, TLibInfo& info, const TMaskShapes& shapes,
                   TRandom& random)
    : project_(project), info_(info), shapes_(shapes), random_(random) {}

TMatcher::~TMatcher() = default;

const TBlocks& TMatcher::PhotoBlocks(int photo) {
  if (photoBlocks_.size() != std::size_t(std::max(info_.PhotoCount, 0))) {
    photoBlocks_.clear();
    for (int p = 0; p < info_.PhotoCount; ++p) photoBlocks_.push_back(Unpack(info_.Signature(p)));
  }
  return photoBlocks_[std::size_t(photo)];
}

std::int64_t TMatcher::TotalCells() const {
  std::int64_t n = 0;
  for (const TZBLayer& l : project_.Layers)
    if (LayerInUse(l)) n += l.CellCount;
  return n;
}

std::int64_t TMatcher::PlacedCells() const {
  std::int64_t n = 0;
  for (const TZBLayer& l : project_.Layers)
    if (LayerInUse(l))
      for (const TLayerCell& c : l.Cells) n += c.Placed ? 1 : 0;
  return n;
}

std::int64_t TMatcher::OpenCells() const {
  std::int64_t n = 0;
  for (const TZBLayer& l : project_.Layers)
    if (LayerInUse(l))
      for (const TLayerCell& c : l.Cells) n += (!c.Placed && c.Priority == 1) ? 1 : 0;
  return n;
}

TCellRef TMatcher::CellAt(std::int64_t g) const {
  std::int64_t before = 0;
  for (int k = 1; k <= kLayerCount; ++k) {
    const TZBLayer& l = project_.Layer(k);
    if (!LayerInUse(l)) continue;
    if (g < before + l.CellCount) return TCellRef{k, int(g - before)};
    before += l.CellCount;
  }
  return TCellRef{};
}

void TMatcher::BuildRepeatExclusion(const TLayerCell& cell) {
  allowed_.assign(std::max<std::size_t>(65536, std::size_t(std::max(info_.PhotoCount, 0))), 1);
  // A photo that could not be read is never a candidate.
  for (std::size_t i = 0; i < info_.SkipReasons.size() && i < allowed_.size(); ++i)
    if (!info_.SkipReasons[i].empty()) allowed_[i] = 0;
  const std::int64_t w = cell.Rect.Width(), h = cell.Rect.Height();
  const double limit = double(std::int64_t(project_.MinRepeatRadius) * (w * w + h * h));
  const std::int64_t cx = (std::int64_t(cell.Rect.Left) + cell.Rect.Right) / 2;
  const std::int64_t cy = (std::int64_t(cell.Rect.Top) + cell.Rect.Bottom) / 2;
  for (const TZBLayer& l : project_.Layers) {
    if (!LayerInUse(l)) continue;
    for (const TLayerCell& other : l.Cells) {
      if (!other.Placed || other.PhotoIndex < 0 || std::size_t(other.PhotoIndex) >= allowed_.size())
        continue;
      const std::int64_t dx = (std::int64_t(other.Rect.Left) + other.Rect.Right) / 2 - cx;
      const std::int64_t dy = (std::int64_t(other.Rect.Top) + other.Rect.Bottom) / 2 - cy;
      if (double(dx * dx + dy * dy) <= limit) allowed_[std::size_t(other.PhotoIndex)] = 0;
    }
  }
}

bool TMatcher::RepeatLimitOk(int photo) const {
  return !project_.LimitRepeat ||
         std::int64_t(info_.UseCount(photo)) + 1 <= std::int64_t(project_.MaxRepeatTimes);
}

int TMatcher::ChooseCandidates(int layer, int index, CandidateList& list) {
  TLayerCell& cell = project_.Layer(layer).Cells.at(std::size_t(index));
  BuildRepeatExclusion(cell);
  const int n = std::max(info_.PhotoCount, 0);
  cell.AllowedPhotoCount =
      std::int32_t(std::count(allowed_.begin(), allowed_.begin() + n, std::uint8_t(1)));
  const std::uint32_t start = random_.Random(std::uint32_t(n));
  list.fill(MatchCandidate{});

  const bool mono = project_.MonochromeCells, allowH = project_.AllowHFlip,
             allowV = project_.AllowVFlip;
  const TBlocks target = Unpack(cell.Signature);
  const LuminanceProfile& weights = shapes_[std::size_t(std::clamp(layer, 1, 6) - 1)];
  std::size_t worst = 0;  // the first slot with the greatest Diff
  for (int k = 0; k < n; ++k) {
    const int p = int((start + std::uint32_t(k)) % std::uint32_t(n));
    if (!allowed_[std::size_t(p)] || !RepeatLimitOk(p)) continue;
    const TBlocks& photo = PhotoBlocks(p);
    const MatchResult r = Weighted(photo, target, project_.EnhanceCurve, weights, mono, allowH, allowV);
    if (r.Diff >= list[worst].Diff) continue;
    int sum = 0, most = 0;
    for (std::size_t ch = 0; ch < 3; ++ch) {
      const int d = std::abs((mono ? target.avgY : target.avg[ch]) - photo.avg[ch]);
      sum += d;
      most = std::max(most, d);
    }
    list[worst] = MatchCandidate{r.Diff, r.FlipV | (r.FlipH << 8), 0, p, std::clamp(sum / 3, 0, 255),
                                 std::clamp(most, 0, 255)};
    worst = 0;
    for (std::size_t s = 1; s < list.size(); ++s)
      if (list[s].Diff > list[worst].Diff) worst = s;
  }

  // Selection sort: the first smallest slot at or after each position.
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::size_t smallest = i;
    for (std::size_t j = i + 1; j < list.size(); ++j)
      if (list[j].Diff < list[smallest].Diff) smallest = j;
    if (smallest != i) std::swap(list[i], list[smallest]);
  }
  // The colour filters never touch the best candidate.
  for (std::size_t s = 1; s < list.size(); ++s)
    if (list[s].MaxShift > project_.MaxSingleColorDiff) list[s].PhotoIndex = -1;
  for (std::size_t s = 1; s < list.size(); ++s)
    if (list[s].AvgShift > project_.MaxAvgColorDiff) list[s].PhotoIndex = -1;
  cell.FilteredCandidateCount = std::int32_t(
      std::count_if(list.begin(), list.end(), [](const MatchCandidate& c) { return c.PhotoIndex >= 0; }));
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (list[i].PhotoIndex >= 0) continue;
    for (std::size_t j = i + 1; j < list.size(); ++j)
      if (list[j].PhotoIndex >= 0) {
        std::swap(list[i], list[j]);
        break;
      }
  }
  const std::int64_t shape = std::int64_t(project_.MaxShapeDiff) * project_.MaxShapeDiff * 192;
  for (std::size_t s = 1; s < list.size(); ++s)
    if (list[s].Diff > shape) list[s].PhotoIndex = -1;
  return int(std::count_if(list.begin(), list.end(),
                           [](const MatchCandidate& c) { return c.PhotoIndex >= 0; }));
}

std::pair<int, int> TMatcher::PickPhoto(int layer, int index) {
  CandidateList list;
  const int count = ChooseCandidates(layer, index, list);
  if (count <= 0) return {-1, -1};
  const int j = int(random_.Random(std::uint32_t(std::max(std::min(count, project_.RandomLevel), 0))));
  return {list[std::size_t(j)].PhotoIndex, count};
}

int TMatcher::AssignCellPhoto(int layer, int index) {
  const auto [photo, count] = PickPhoto(layer, index);
  TLayerCell& cell = project_.Layer(layer).Cells.at(std::size_t(index));
  cell.PhotoIndex = photo;
  if (photo < 0) return count;
  cell.Placed = 1;
  cell.RotationAngle = 0;
  cell.CandidateCount = count;
  info_.UseCount(photo) += 1;
  const bool mono = project_.MonochromeCells;
  const TBlocks p = Unpack(info_.Signature(photo)), c = Unpack(cell.Signature);
  const std::array<int, 3> offset = AverageOffsets(p, c, mono);
  cell.ColorOffsetB = offset[0];
  cell.ColorOffsetG = offset[1];
  cell.ColorOffsetR = offset[2];
  const std::array<int, 3> shift = CurveShift(offset, project_.EnhanceCurve);
  cell.ShiftB = shift[0];
  cell.ShiftG = shift[1];
  cell.ShiftR = shift[2];
  const MatchResult r = Weighted(p, c, project_.EnhanceCurve,
                                 shapes_[std::size_t(std::clamp(layer, 1, 6) - 1)], mono,
                                 project_.AllowHFlip, project_.AllowVFlip);
  cell.MatchDiff = r.Diff;
  cell.FlipV = r.FlipV;
  cell.FlipH = r.FlipH;
  cell.FinalDiff = OrientedDifference(info_.Signature(photo), cell.Signature, r.FlipV, r.FlipH, mono).Diff;
  return count;
}

TCellRef TMatcher::BestCellForPhoto(int photo) {
  const std::int64_t total = TotalCells();
  const std::int64_t start = random_.Random(std::uint32_t(total));
  const TBlocks& p = PhotoBlocks(photo);
  std::int32_t best = kNoDiff;
  std::int64_t bestIndex = 0;
  for (std::int64_t k = 0; k < total; ++k) {
    const std::int64_t g = (start + k) % total;
    const TLayerCell& cell = Cell(CellAt(g));
    if (cell.Placed) continue;
    const std::int32_t d = Flip(p, Unpack(cell.Signature), 0, project_.MonochromeCells,
                                project_.AllowHFlip, project_.AllowVFlip)
                               .Diff;
    if (d < best) best = d, bestIndex = g;
  }
  return CellAt(bestIndex);
}

void TMatcher::PlacePhoto(int photo, TBitmap32& mainImage) {
  if (!info_.Usable(photo)) return;
  const TCellRef ref = BestCellForPhoto(photo);
  TLayerCell& cell = Cell(ref);
  cell.PhotoIndex = photo;
  cell.Placed = 1;
  const ColorSignature s =
      RegionSignature(cell.Rect, mainImage, project_.MosaicWidth, project_.MosaicHeight);
  const bool mono = project_.MonochromeCells;
  const TBlocks p = Unpack(info_.Signature(photo)), region = Unpack(s);
  const std::array<int, 3> offset = AverageOffsets(p, region, mono);
  cell.ShiftB = offset[0];
  cell.ShiftG = offset[1];
  cell.ShiftR = offset[2];
  const MatchResult r =
      Flip(p, region, project_.ColorEnhance, mono, project_.AllowHFlip, project_.AllowVFlip);
  cell.FlipV = r.FlipV;
  cell.FlipH = r.FlipH;
  info_.UseCount(photo) += 1;
}

std::array<int, 3> PhotoCellOffsets(const ColorSignature& photo, const ColorSignature& cell,
                                    bool mono) {
  return AverageOffsets(Unpack(photo), Unpack(cell), mono);
}

std::array<int, 3> EnhanceShifts(const std::array<int, 3>& offsets, const TCurveTable& curve) {
  return CurveShift(offsets, curve);
}

}  // namespace zb
