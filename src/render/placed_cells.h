// SPDX-License-Identifier: GPL-3.0-or-later
// Where the placed cells are: a grid of buckets over the cell centres, so
// that the photos shown within a repeat radius of a cell are found by
// looking at the cells near it instead of at every cell of the mosaic.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "imaging/bitmap32.h"

namespace zb {

// Centre of a cell rectangle, each coordinate halved toward zero.
inline std::int64_t CentreX(const TRect& r) { return (std::int64_t(r.Left) + r.Right) / 2; }
inline std::int64_t CentreY(const TRect& r) { return (std::int64_t(r.Top) + r.Bottom) / 2; }

class TPlacedCells {
 public:
  // A cell as the index keeps it: its centre and where to find its record.
  struct Entry {
    std::int64_t X = 0, Y = 0;
    std::int32_t Layer = 0, Index = 0;
  };

  // Buckets of `side` pixels (at least 1) over the centres.
  explicit TPlacedCells(std::int64_t side = 1) : side_(side < 1 ? 1 : side) {}

  void Clear() {
    buckets_.clear();
    size_ = 0;
    minBx_ = minBy_ = 0;
    maxBx_ = maxBy_ = -1;
  }
  void Add(const Entry& e) {
    const std::int64_t bx = FloorDiv(e.X, side_), by = FloorDiv(e.Y, side_);
    if (size_ == 0) {
      minBx_ = maxBx_ = bx;
      minBy_ = maxBy_ = by;
    }
    minBx_ = std::min(minBx_, bx);
    maxBx_ = std::max(maxBx_, bx);
    minBy_ = std::min(minBy_, by);
    maxBy_ = std::max(maxBy_, by);
    buckets_[Key(bx, by)].push_back(e);
    ++size_;
  }
  std::int64_t Size() const { return size_; }
  std::int64_t Side() const { return side_; }

  // Calls f(entry) for every entry whose squared distance from (x, y) is at
  // most `limit` (none when the limit is below 0). Entries are visited in no
  // particular order.
  template <class F>
  void ForEachWithin(std::int64_t x, std::int64_t y, std::int64_t limit, F&& f) const;

 private:
  static std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
  }
  static std::uint64_t Key(std::int64_t bx, std::int64_t by) {
    return (std::uint64_t(bx) << 32) ^ std::uint64_t(std::uint32_t(by));
  }
  const std::vector<Entry>* Bucket(std::int64_t bx, std::int64_t by) const {
    const auto it = buckets_.find(Key(bx, by));
    return it == buckets_.end() ? nullptr : &it->second;
  }

  std::int64_t side_;
  std::int64_t size_ = 0;
  std::unordered_map<std::uint64_t, std::vector<Entry>> buckets_;
  // The range of buckets in use, which bounds every search.
  std::int64_t minBx_ = 0, maxBx_ = -1, minBy_ = 0, maxBy_ = -1;
};

template <class F>
void TPlacedCells::ForEachWithin(std::int64_t x, std::int64_t y, std::int64_t limit, F&& f) const {
  if (limit < 0 || size_ == 0) return;
  // The smallest r with r * r >= limit bounds every coordinate distance.
  std::int64_t r = std::int64_t(std::sqrt(double(limit)));
  while (r * r < limit) ++r;
  while (r > 0 && (r - 1) * (r - 1) >= limit) --r;
  const std::int64_t bx0 = std::max(FloorDiv(x - r, side_), minBx_);
  const std::int64_t bx1 = std::min(FloorDiv(x + r, side_), maxBx_);
  const std::int64_t by0 = std::max(FloorDiv(y - r, side_), minBy_);
  const std::int64_t by1 = std::min(FloorDiv(y + r, side_), maxBy_);
  for (std::int64_t by = by0; by <= by1; ++by)
    for (std::int64_t bx = bx0; bx <= bx1; ++bx) {
      const std::vector<Entry>* b = Bucket(bx, by);
      if (!b) continue;
      for (const Entry& e : *b) {
        const std::int64_t dx = e.X - x, dy = e.Y - y;
        if (double(dx * dx + dy * dy) <= double(limit)) f(e);
      }
    }
}

}  // namespace zb
