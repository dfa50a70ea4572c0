// SPDX-License-Identifier: GPL-3.0-or-later
// The size calculator bound to a mode window's controls: the size tab
// (paper or wall size, custom size, PPI, fit, orientation, page preview),
// the page group, the cell or tile size fields and the counters. It reads
// the controls into the calculator's TSizeControls, runs the core's
// recomputations and writes the figures back.
#pragma once

#include "setup/size_calculator.h"

class QGroupBox;
class QWidget;

namespace zb {

class TModeWindow;

class TSizeBinding {
 public:
  explicit TSizeBinding(TModeWindow& window);

  // The size tab, added to the window's tabs.
  QWidget* BuildSizeTab(const char* caption);
  // The multipage group (Intermediate's render option tab; hidden in Tile).
  QGroupBox* BuildPageGroup(QWidget* parent);
  // The cell size group (Beginner, Intermediate) or tile size group (Tile).
  QGroupBox* BuildCellSizeGroup();
  // The cell count group of the cell tab (Beginner, Intermediate).
  QGroupBox* BuildCellCounter();

  const TSizeControls& Controls() const { return size_; }
  TSizeControls& Controls() { return size_; }
  // The controls into TSizeControls.
  void ReadControls();
  // The figures of TSizeControls into the controls.
  void ShowOutputs();
  // The size step (which runs the cell step after it), or the cell step
  // alone, as TModeWindow::Recompute orders them. A field that holds no
  // number stops it with its message.
  void RecomputeSizeStep();
  void RecomputeCellStep();

 private:
  TModeWindow& w_;
  TSizeControls size_;
};

}  // namespace zb
