// SPDX-License-Identifier: GPL-3.0-or-later
// The cell shape and pattern of a mode window (the lists of the mask
// catalogue with their overview pictures) and the option rows its option
// tabs share: border colour and size, randomize level, repeat limits and
// difference limits.
#pragma once

#include "model/mask_catalogue.h"
#include "setup/mode_settings.h"

class QGroupBox;
class QLayout;
class QSpinBox;
class QWidget;

namespace zb {

class TModeWindow;

class TPatternTab {
 public:
  explicit TPatternTab(TModeWindow& window);

  // The shape and pattern groups side by side, for the cell tab.
  QLayout* BuildShapeRow();
  QWidget* BuildRandomRow(QWidget* parent);
  QWidget* BuildBorderRow(QWidget* parent);
  QGroupBox* BuildRepeatGroup(const char* title, const char* limitText, const char* minCaption);
  QGroupBox* BuildDifferenceGroup(int shape, int average, int highest);
  static QSpinBox* MakeSpin(QWidget* parent, const char* name, int lo, int hi, int value);

  // Opens the catalogue of the program folder and lists its masks; the
  // first is chosen (its patterns listed, the first pattern chosen).
  // False when there are no masks.
  bool ListMasks();
  // The shape step of TModeWindow::Recompute: the chosen mask's patterns
  // listed (`listPatterns`), the chosen pattern into the project and its
  // picture shown.
  void ShapeStep(bool listPatterns);
  // The chosen mask and pattern with the pattern's record.
  TCellShapeChoice ShapeChoice() const;
  TColor BorderColor() const { return borderColor_; }

 private:
  void imgcolorClick();

  TModeWindow& w_;
  TMaskCatalogue catalogue_;
  TColor borderColor_ = 0xFFFFFF;
};

}  // namespace zb
