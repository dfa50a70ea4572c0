// SPDX-License-Identifier: GPL-3.0-or-later
// The cell photo picker: the photos that fit the cell a "Pick Cell" click
// chose, best first and four at a time, each as it would look in the cell;
// a click on one puts it into the cell. The window stays open with its list
// while the user tries one photo after another.
#pragma once

#include <QDialog>
#include <QLabel>
#include <functional>

#include "viewer/cell_tools.h"

class QScrollBar;
class QTimer;

namespace zb {

class TZorbelShared;

// A preview picture that reports clicks.
class TPreviewImage : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class Tftileimgpicker : public QDialog {
 public:
  explicit Tftileimgpicker(TZorbelShared& app, QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* lbtotalcount;
  TPreviewImage* Image0;
  TPreviewImage* Image1;
  TPreviewImage* Image2;
  TPreviewImage* Image3;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QScrollBar* ScrollBar1;

  // The picker state: the cell and its ranked candidates.
  TCellPicker Picker;

  // "Pick Cell" at a mosaic point: fills the list for the cell there and
  // shows the window (it stays open with the new list when it is open).
  // False, leaving the window as it is, when no cell is there.
  bool OpenCellPicker(int px, int py);
  // The four slots from the scroll bar's position on.
  void ShowPreviews();
  void ScrollBar1Change();
  // A click on slot 0..3.
  void ImageClick(int slot);
  // The layers were rebuilt (a new render or another project): the list no
  // longer belongs to them, so the window closes.
  void LayersRebuilt();

  // What a choice changed: the status panels to show and the canvas to
  // refresh. Set by the main window.
  std::function<void(const TStatusTexts&)> OnStatus;
  std::function<void()> OnCanvasChanged;

 private:
  TPreviewImage* Images[TCellPicker::kSlots];
  QLabel* DiffLabels[TCellPicker::kSlots];
  TZorbelShared& app_;
  QTimer* watch_;  // closes the window once the layers are rebuilt
};

}  // namespace zb
