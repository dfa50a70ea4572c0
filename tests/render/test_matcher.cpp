// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "render/matcher.h"

namespace zb {
namespace {

// ---- a plain reading of the block difference, for comparison -------------

int Channel(PackedColor p, int ch) { return ch == 0 ? PackedB(p) : ch == 1 ? PackedG(p) : PackedR(p); }

std::int32_t PlainDiff(const ColorSignature& P, const ColorSignature& C, const int s[3],
                       const LuminanceProfile* w, bool mono, bool flipH, bool flipV) {
  double sum = 0;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      for (int ch = 0; ch < 3; ++ch) {
        const int pr = flipV ? 7 - r : r, pc = flipH ? 7 - c : c;
        const PackedColor pb = P[22 + 8 * pr + pc];
        const int p = mono ? PackedY(pb) : Channel(pb, ch);
        const int v = std::clamp(p - s[ch], 0, 255);
        const int e = v - Channel(C[22 + 8 * r + c], ch);
        sum += w ? e * e * double((*w)[21 + 8 * r + c]) : double(e * e);
      }
  return std::int32_t(std::trunc(sum));
}

MatchResult PlainChoose(const std::int32_t d[4], bool h, bool v) {
  if (h && v) {
    const int k = BestOfFour(d[0], d[1], d[2], d[3]);
    return {d[k - 1], std::uint8_t(k >= 3), std::uint8_t(k == 2 || k == 4)};
  }
  if (h && d[1] < d[0]) return {d[1], 0, 1};
  if (v && d[2] < d[0]) return {d[2], 1, 0};
  return {d[0], 0, 0};
}

MatchResult PlainWeighted(const ColorSignature& P, const ColorSignature& C, const TCurveTable& curve,
                          const LuminanceProfile& w, bool mono, bool h, bool v) {
  int s[3];
  for (int ch = 0; ch < 3; ++ch) {
    const int d = (mono ? PackedY(P[1]) : Channel(P[1], ch)) - Channel(C[1], ch);
    s[ch] = d * curve[std::size_t(std::abs(d))] / 255;
  }
  const std::int32_t d[4] = {PlainDiff(P, C, s, &w, mono, false, false),
                             PlainDiff(P, C, s, &w, mono, true, false),
                             PlainDiff(P, C, s, &w, mono, false, true),
                             PlainDiff(P, C, s, &w, mono, true, true)};
  return PlainChoose(d, h, v);
}

MatchResult PlainFlip(const ColorSignature& P, const ColorSignature& C, int percent, bool mono,
                      bool h, bool v) {
  int s[3];
  for (int ch = 0; ch < 3; ++ch)
    s[ch] = percent * ((mono ? PackedY(P[1]) : Channel(P[1], ch)) - Channel(C[1], ch)) / 100;
  const std::int32_t d[4] = {PlainDiff(P, C, s, nullptr, mono, false, false),
                             PlainDiff(P, C, s, nullptr, mono, true, false),
                             PlainDiff(P, C, s, nullptr, mono, false, true),
                             PlainDiff(P, C, s, nullptr, mono, true, true)};
  return PlainChoose(d, h, v);
}

ColorSignature RandomSignature(TRandom& rnd) {
  ColorSignature s;
  for (int i = 1; i < kSignatureSize; ++i)
    s[i] = PackColor(int(rnd.Random(256)), int(rnd.Random(256)), int(rnd.Random(256)),
                     int(rnd.Random(256)));
  return s;
}

ColorSignature Flat(int r, int g, int b) {
  ColorSignature s;
  const int y = int(0.299 * r + 0.587 * g + 0.114 * b);
  for (int i = 1; i < kSignatureSize; ++i) s[i] = PackColor(y, r, g, b);
  return s;
}

TEST(Matcher, DifferencesEqualThePlainDefinition) {
  TRandom rnd(7);
  TzbProject07 project;
  project.BuildCurves();
  for (int round = 0; round < 300; ++round) {
    const ColorSignature P = RandomSignature(rnd), C = RandomSignature(rnd);
    LuminanceProfile w;
    for (float& x : w) x = float(rnd.Random(256)) / 255.0f;
    const bool mono = round % 3 == 0, h = round % 2 == 0, v = round % 5 < 2;
    const int percent = int(rnd.Random(101));
    ASSERT_EQ(WeightedFlipDifference(P, C, project.EnhanceCurve, w, mono, h, v),
              PlainWeighted(P, C, project.EnhanceCurve, w, mono, h, v));
    ASSERT_EQ(FlipDifference(P, C, percent, mono, h, v), PlainFlip(P, C, percent, mono, h, v));
    const int none[3] = {0, 0, 0};
    ASSERT_EQ(OrientedDifference(P, C, v, h, mono).Diff, PlainDiff(P, C, none, nullptr, mono, h, v));
  }
}

// The floors that let the candidate scan pass over photos never exceed the
// difference they stand for (allowing the stated margin), over smooth and
// noisy blocks, shifts that cut blocks at 0 and 255, grey photos and every
// set of orientations; and they are close enough to be of use.
TEST(Matcher, FloorsStayBelowTheDifferences) {
  TRandom rnd(11);
  TzbProject07 project;
  project.EnhancePoints = {{{0, 0}, {64, 200}, {128, 255}, {192, 255}, {255, 255}}};  // strong shifts
  project.BuildCurves();
  LuminanceProfile ones;
  ones.fill(1.0f);
  const auto smooth = [&](int spread) {
    ColorSignature s;
    const int base[3] = {int(rnd.Random(256)), int(rnd.Random(256)), int(rnd.Random(256))};
    for (int i = 1; i < kSignatureSize; ++i) {
      int v[3];
      for (int ch = 0; ch < 3; ++ch)
        v[ch] = std::clamp(base[ch] + (i % 8) * spread / 8 - spread / 2 + int(rnd.Random(9)) - 4, 0, 255);
      s[i] = PackColor((v[0] * 114 + v[1] * 587 + v[2] * 299) / 1000, v[2], v[1], v[0]);
    }
    return s;
  };
  double tightness[2] = {0, 0};
  int counted[2] = {0, 0};
  for (int round = 0; round < 4000; ++round) {
    ColorSignature P = round % 2 ? RandomSignature(rnd) : smooth(int(rnd.Random(200)));
    const ColorSignature C = round % 3 ? smooth(int(rnd.Random(120))) : RandomSignature(rnd);
    const bool mono = round % 7 == 0, h = round % 4 >= 2, v = round % 4 % 2 == 1;
    if (round % 5 == 0 && (h || v)) {
      // The cell turned over: a flip fits it exactly.
      P = C;
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) P[22 + 8 * r + c] = C[22 + 8 * (v ? 7 - r : r) + (h ? 7 - c : c)];
    }
    const int orientations = 1 | (h ? 2 : 0) | (v ? 4 : 0) | (h && v ? 8 : 0);
    std::int32_t photo[64][3], cell[64][3];
    for (int q = 0; q < 64; ++q)
      for (int ch = 0; ch < 3; ++ch) {
        photo[q][ch] = mono ? PackedY(P[22 + q]) : Channel(P[22 + q], ch);
        cell[q][ch] = Channel(C[22 + q], ch);
      }
    const auto avg = [&](const ColorSignature& s, bool grey) {
      return grey ? std::array<std::int32_t, 3>{PackedY(s[1]), PackedY(s[1]), PackedY(s[1])}
                  : std::array<std::int32_t, 3>{PackedB(s[1]), PackedG(s[1]), PackedR(s[1])};
    };
    TPhotoBriefs briefs;
    AddBrief(briefs, photo, avg(P, mono));
    for (int ch = 0; ch < 3; ++ch)  // what each shift cuts off, by its definition
      for (int k = 0; k < kCutSamples; ++k) {
        const int s = 8 * k - 256;
        std::int64_t taken = 0;
        for (int q = 0; q < 64; ++q) {
          const int e = std::max({s - photo[q][ch], photo[q][ch] - s - 255, 0});
          taken += std::int64_t(e) * e;
        }
        ASSERT_EQ(briefs.Cut[std::size_t(ch * kCutSamples + k)], float(taken)) << "round " << round;
      }
    std::array<std::int32_t, 511> shiftOf;
    for (int d = -255; d <= 255; ++d)
      shiftOf[std::size_t(d + 255)] = d * project.EnhanceCurve[std::size_t(std::abs(d))] / 255;
    float floor = 0, plainFloor = 0;
    DifferenceFloors(briefs, BriefOf(cell, avg(C, false)), shiftOf, orientations, &floor);
    DifferenceFloors(briefs, BriefOf(cell, avg(C, false)), shiftOf, orientations, &plainFloor, false);
    const std::int32_t diff = PlainWeighted(P, C, project.EnhanceCurve, ones, mono, h, v).Diff;
    ASSERT_LE(double(floor) * (1.0 - 1e-5) - 4.0, double(diff)) << "round " << round;
    ASSERT_LE(double(plainFloor) * (1.0 - 1e-5) - 4.0, double(diff)) << "round " << round;
    ASSERT_NEAR(floor, plainFloor, 1.0 + 1e-5 * floor) << "round " << round;
    const std::array<std::int32_t, 3> pa = avg(P, mono), ca = avg(C, false);
    bool cut = false;
    for (int ch = 0; ch < 3; ++ch) {
      const std::int32_t shift = shiftOf[std::size_t(pa[std::size_t(ch)] - ca[std::size_t(ch)] + 255)];
      for (int q = 0; q < 64; ++q) cut |= photo[q][ch] - shift < 0 || photo[q][ch] - shift > 255;
    }
    if (diff > 1000) {
      tightness[cut] += double(floor) / double(diff);
      ++counted[cut];
    }
  }
  ASSERT_GT(counted[0], 500);
  ASSERT_GT(counted[1], 500);
  EXPECT_GT(tightness[0] / counted[0], 0.3);  // shifts that cut no block
  EXPECT_GT(tightness[1] / counted[1], 0.45);  // shifts that cut blocks
}

TEST(Matcher, OrientationChoice) {
  EXPECT_EQ(BestOfFour(5, 5, 5, 5), 1);
  EXPECT_EQ(BestOfFour(5, 4, 4, 4), 2);
  EXPECT_EQ(BestOfFour(5, 6, 3, 3), 3);
  EXPECT_EQ(BestOfFour(5, 6, 7, 1), 4);

  // A photo identical to the cell and symmetric left-right: no flip.
  const ColorSignature same = Flat(10, 200, 30);
  EXPECT_EQ(FlipDifference(same, same, 40, false, true, true), (MatchResult{0, 0, 0}));

  // The photo is the cell upside down: only a vertical flip fits.
  ColorSignature cell = Flat(0, 0, 0), photo = Flat(0, 0, 0);
  for (int c = 0; c < 8; ++c) {
    cell[22 + c] = PackColor(255, 255, 255, 255);       // top row white
    photo[22 + 56 + c] = PackColor(255, 255, 255, 255);  // bottom row white
  }
  EXPECT_EQ(FlipDifference(photo, cell, 0, false, false, true), (MatchResult{0, 1, 0}));
  EXPECT_EQ(FlipDifference(photo, cell, 0, false, true, false).FlipH, 0);
  EXPECT_EQ(FlipDifference(photo, cell, 0, false, true, false).Diff, 16 * 3 * 255 * 255);
  EXPECT_EQ(FlipDifference(photo, cell, 0, false, true, true), (MatchResult{0, 1, 0}));
}

// A project with one layer of `cells` cells in a row and a colour index of
// flat photos.
struct Scene {
  TzbProject07 project;
  TLibInfo info;
  TMaskShapes shapes{};
  TRandom random{12345};
  Scene(int cells, const std::vector<ColorSignature>& photos) {
    project.BuildCurves();
    TZBLayer& l = project.Layer(1);
    l.Enabled = 1;
    l.CellCount = cells;
    l.Cells.resize(std::size_t(cells));
    for (int i = 0; i < cells; ++i) {
      TLayerCell& c = l.Cells[std::size_t(i)];
      c.Rect = TRect{48 * i, 0, 48 * i + 48, 48};
      c.Signature = Flat(100, 100, 100);
      c.Priority = 1;
    }
    info.PhotoCount = int(photos.size());
    info.Records.resize(photos.size());
    for (std::size_t i = 0; i < photos.size(); ++i) info.Records[i].Signature = photos[i];
    for (float& w : shapes[0]) w = 1.0f;
  }
};

TEST(Matcher, CandidateListFiltersAndRanks) {
  // Photos at growing distance from the cell's grey 100.
  std::vector<ColorSignature> photos;
  for (int i = 0; i < 8; ++i) photos.push_back(Flat(100 + 10 * i, 100, 100));
  Scene s(1, photos);
  s.project.EnhancePoints = {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {255, 0}}};  // no shift
  s.project.BuildCurves();
  s.project.MaxSingleColorDiff = 35;
  s.project.MaxAvgColorDiff = 1000;
  s.project.MaxShapeDiff = 1000;
  TMatcher m(s.project, s.info, s.shapes, s.random);
  CandidateList list;
  const int count = m.ChooseCandidates(1, 0, list);
  // Red differences 0..70: those above 35 are dropped (not the best).
  EXPECT_EQ(count, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(list[std::size_t(k)].PhotoIndex, k);
  EXPECT_EQ(list[1].MaxShift, 10);
  EXPECT_EQ(list[3].AvgShift, 10);
  EXPECT_EQ(list[4].PhotoIndex, -1);
  EXPECT_EQ(s.project.Layer(1).Cells[0].FilteredCandidateCount, 4);
  EXPECT_EQ(s.project.Layer(1).Cells[0].AllowedPhotoCount, 8);

  // The best slot survives every filter.
  s.project.MaxSingleColorDiff = -1;
  EXPECT_EQ(m.ChooseCandidates(1, 0, list), 1);
  EXPECT_EQ(list[0].PhotoIndex, 0);
}

// Ties in the candidate list: a photo takes the worst slot only when it is
// strictly better, the worst slot is the first of equal worst ones, and the
// sort swaps in the first smallest slot at or after each position. Photos are
// given in scan order (the scan starts at the list's first random draw); the
// plain scan and the vector scans (four photos side by side without flips,
// two at a time with them) must give the same list.
TEST(Matcher, CandidateListTies) {
  const auto red = [](int r) { return Flat(r, 100, 100); };  // 64 (r - 100)^2 from the cell
  struct Case {
    const char* what;
    std::vector<ColorSignature> scanned;
    std::vector<int> expected;  // scan positions, best first
  };
  std::vector<Case> cases;
  // The same picture twice (photo 2 and 4 of the scan) and a different
  // photo at the same distance (1): equal differences keep the scan order.
  cases.push_back({"identical signatures",
                   {red(100), red(90), red(110), red(130), red(110)},
                   {0, 1, 2, 4, 3}});
  // 102 eligible photos. After 98 distinct ones (differences in a scrambled
  // order) come A (at 99 levels), E (at 120) which fills the list, then B,
  // the same picture as A, which beats E, and C, another colour at A's and
  // B's distance, which ties with the worst slot and stays out.
  {
    Case c{"tie at the 100th place", {}, {}};
    std::vector<int> placeOfDistance(98);
    for (int k = 0; k < 98; ++k) {
      const int d = k * 37 % 98;
      c.scanned.push_back(red(100 + d));
      placeOfDistance[std::size_t(d)] = k;
    }
    c.scanned.push_back(red(199));  // A, scan position 98
    c.scanned.push_back(red(220));  // E, 99
    c.scanned.push_back(red(199));  // B, 100
    c.scanned.push_back(red(1));    // C, 101
    c.expected = placeOfDistance;
    c.expected.push_back(98);
    c.expected.push_back(100);
    cases.push_back(c);
  }
  // The scan starts where the seed says: the tie falls at other places of
  // the photo array and of the vector scan's groups.
  for (const std::uint32_t seed : {12345u, 1u, 7u, 99u, 2024u, 31337u})
  for (const Case& c : cases)
    for (const bool plain : {true, false})
      for (const bool flips : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (plain ? ", plain" : ", vector scan") +
                     (flips ? ", flips" : ", no flips") + ", seed " + std::to_string(seed));
        const int n = int(c.scanned.size());
        const int start = int(TRandom(seed).Random(std::uint32_t(n)));
        std::vector<ColorSignature> photos(c.scanned.size());
        for (int k = 0; k < n; ++k) photos[std::size_t((start + k) % n)] = c.scanned[std::size_t(k)];
        Scene s(1, photos);
        s.random.Seed(seed);
        s.project.EnhancePoints = {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {255, 0}}};  // no shift
        s.project.BuildCurves();
        s.project.MaxSingleColorDiff = s.project.MaxAvgColorDiff = s.project.MaxShapeDiff = 1000;
        s.project.AllowHFlip = s.project.AllowVFlip = flips;
        TMatcher m(s.project, s.info, s.shapes, s.random);
        m.Plain = plain;
        CandidateList list;
        ASSERT_EQ(m.ChooseCandidates(1, 0, list), int(c.expected.size()));
        for (std::size_t k = 0; k < c.expected.size(); ++k)
          EXPECT_EQ(list[k].PhotoIndex, (start + c.expected[k]) % n) << "place " << k;
      }
}

TEST(Matcher, ShapeThresholdNeverOverflows) {
  // Differences 307200 and 307201 against MaxShapeDiff 40 (40^2 * 192 = 307200).
  ColorSignature cell = Flat(0, 0, 0);
  ColorSignature best = cell, atLimit = cell, over = cell;
  // 40^2 * 192 = 307200 = 4 blocks of 3 channels with e = 160, and so on.
  for (int q = 0; q < 12; ++q) atLimit[22 + q] = PackColor(0, 160, 0, 0);  // 12 * 160^2 = 307200
  over = atLimit;
  over[22 + 12] = PackColor(0, 1, 0, 0);
  Scene s(1, {best, atLimit, over});
  s.project.Layer(1).Cells[0].Signature = cell;
  s.project.EnhancePoints = {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {255, 0}}};
  s.project.BuildCurves();
  s.project.MaxSingleColorDiff = 1000;
  s.project.MaxAvgColorDiff = 1000;
  TMatcher m(s.project, s.info, s.shapes, s.random);
  CandidateList list;
  EXPECT_EQ(m.ChooseCandidates(1, 0, list), 2);
  EXPECT_EQ(list[1].PhotoIndex, 1);
  EXPECT_EQ(list[2].Diff, 307201);
  s.project.MaxShapeDiff = 100000;  // 100000^2 * 192 does not fit 32 bits
  EXPECT_EQ(m.ChooseCandidates(1, 0, list), 3);
  s.project.MaxShapeDiff = -40;
  EXPECT_EQ(m.ChooseCandidates(1, 0, list), 2);
  // Nor in 64 bits, from a damaged project file.
  for (const std::int32_t limit : {INT32_MAX, INT32_MIN}) {
    s.project.MaxShapeDiff = limit;
    EXPECT_EQ(m.ChooseCandidates(1, 0, list), 3) << limit;
  }
}

TEST(Matcher, RepeatRules) {
  Scene s(5, {Flat(100, 100, 100), Flat(101, 100, 100)});
  TMatcher m(s.project, s.info, s.shapes, s.random);
  TZBLayer& l = s.project.Layer(1);
  l.Cells[0].Placed = 1;
  l.Cells[0].PhotoIndex = 0;  // centre (24, 24)
  l.Cells[3].Placed = 1;
  l.Cells[3].PhotoIndex = 1;  // centre (168, 24): 144 px from cell 0
  // Radius 4 with 48 x 48 cells: squared distance up to 4 * 4608 = 18432.
  s.project.MinRepeatRadius = 4;
  m.BuildRepeatExclusion(l.Cells[1]);  // centre (72, 24)
  EXPECT_EQ(m.PhotoAllowed()[0], 0);
  EXPECT_EQ(m.PhotoAllowed()[1], 0);  // 96 px away
  m.BuildRepeatExclusion(l.Cells[0]);
  EXPECT_EQ(m.PhotoAllowed()[1], 1);  // 144^2 = 20736 > 18432
  s.project.MinRepeatRadius = 0;
  m.BuildRepeatExclusion(l.Cells[1]);
  EXPECT_EQ(m.PhotoAllowed()[0], 1);
  m.BuildRepeatExclusion(l.Cells[0]);
  EXPECT_EQ(m.PhotoAllowed()[0], 0);  // the same centre
  s.project.MinRepeatRadius = -3;
  m.BuildRepeatExclusion(l.Cells[0]);
  EXPECT_EQ(m.PhotoAllowed()[0], 1);

  s.project.LimitRepeat = 1;
  s.project.MaxRepeatTimes = 1;
  s.info.UseCount(0) = 1;
  EXPECT_FALSE(m.RepeatLimitOk(0));
  EXPECT_TRUE(m.RepeatLimitOk(1));
  s.project.MaxRepeatTimes = 0;
  EXPECT_FALSE(m.RepeatLimitOk(1));
  EXPECT_EQ(m.PickPhoto(1, 2), (std::pair<int, int>{-1, -1}));
}

TEST(Matcher, PickAndAssign) {
  // Photos far enough apart that the enhance curve cannot even them out.
  std::vector<ColorSignature> photos;
  for (int i = 0; i < 5; ++i) photos.push_back(Flat(100 + 30 * i, 100, 100));
  Scene s(1, photos);
  s.project.MaxSingleColorDiff = 1000;
  s.project.MaxAvgColorDiff = 1000;
  s.project.MaxShapeDiff = 1000;
  TMatcher m(s.project, s.info, s.shapes, s.random);
  s.project.RandomLevel = 1;
  for (int k = 0; k < 20; ++k) EXPECT_EQ(m.PickPhoto(1, 0), (std::pair<int, int>{0, 5}));
  s.project.RandomLevel = 80;
  std::set<int> seen;
  for (int k = 0; k < 200; ++k) seen.insert(m.PickPhoto(1, 0).first);
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));

  s.project.RandomLevel = 1;
  const int count = m.AssignCellPhoto(1, 0);
  const TLayerCell& c = s.project.Layer(1).Cells[0];
  EXPECT_EQ(count, 5);
  EXPECT_EQ(c.PhotoIndex, 0);
  EXPECT_EQ(c.Placed, 1);
  EXPECT_EQ(c.CandidateCount, 5);
  EXPECT_EQ(s.info.UseCount(0), 1);
  EXPECT_EQ(c.ColorOffsetR, 0);
  EXPECT_EQ(c.FinalDiff, 0);
}

TEST(Matcher, AssignStoresShiftsAndOrientation) {
  Scene s(1, {Flat(150, 100, 60)});
  TMatcher m(s.project, s.info, s.shapes, s.random);
  m.AssignCellPhoto(1, 0);
  const TLayerCell& c = s.project.Layer(1).Cells[0];
  EXPECT_EQ(c.ColorOffsetR, 50);
  EXPECT_EQ(c.ColorOffsetG, 0);
  EXPECT_EQ(c.ColorOffsetB, -40);
  EXPECT_EQ(c.ShiftR, 50 * s.project.EnhanceCurve[50] / 255);   // 190: 37
  EXPECT_EQ(c.ShiftB, -40 * s.project.EnhanceCurve[40] / 255);  // truncated toward zero
  EXPECT_EQ(c.FinalDiff, 64 * (50 * 50 + 40 * 40));
}

TEST(Matcher, CellsAcrossLayersAndPlacement) {
  Scene s(3, {Flat(10, 10, 10), Flat(200, 200, 200)});
  TZBLayer& l3 = s.project.Layer(3);
  l3.Enabled = 1;
  l3.CellCount = 2;
  l3.Cells.resize(2);
  for (TLayerCell& c : l3.Cells) c.Priority = 1;
  l3.Cells[1].Signature = Flat(205, 200, 195);
  l3.Cells[1].Rect = TRect{0, 48, 48, 96};
  s.project.Layer(2).Enabled = 0;
  TMatcher m(s.project, s.info, s.shapes, s.random);
  EXPECT_EQ(m.TotalCells(), 5);
  EXPECT_EQ(m.CellAt(2), (TCellRef{1, 2}));
  EXPECT_EQ(m.CellAt(3), (TCellRef{3, 0}));
  EXPECT_EQ(m.CellAt(4), (TCellRef{3, 1}));
  EXPECT_EQ(m.BestCellForPhoto(1), (TCellRef{3, 1}));

  TBitmap32 main(10, 10, Color32(200, 200, 200));
  s.project.MosaicWidth = 144;
  s.project.MosaicHeight = 96;
  m.PlacePhoto(1, main);
  const TLayerCell& c = l3.Cells[1];
  EXPECT_EQ(c.PhotoIndex, 1);
  EXPECT_EQ(c.Placed, 1);
  EXPECT_EQ(c.ShiftR, 0);  // against the fresh region signature, not the stored one
  EXPECT_EQ(s.info.UseCount(1), 1);
  EXPECT_EQ(m.PlacedCells(), 1);
  EXPECT_EQ(m.OpenCells(), 4);
}

}  // namespace
}  // namespace zb
