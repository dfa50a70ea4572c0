// SPDX-License-Identifier: GPL-3.0-or-later
// The overview window: the whole mosaic canvas scaled down to fit, with a
// frame (the indicator) around the part the main window's view shows. A
// click or a drag in the picture moves the view there.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

#include "gui/windows/zorbel_shared.h"
#include "viewer/view_state.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace zb {

class Tfoverview : public QWidget {
  Q_OBJECT

 public:
  explicit Tfoverview(TZorbelShared& app, QWidget* parent = nullptr);

  QWidget* Panel1;
  QCheckBox* cbindicator;  // "Indicator"
  QPushButton* Button1;    // "change indicator color"
  QLabel* Image1;

  // The colour of the indicator frame: black until the user picks another;
  // kept for the run, never stored.
  QColor IndicatorColor = Qt::black;

  // Redraws the picture and the indicator from the canvas and the view's
  // visible rectangle. When only the view moved (`canvasChanged` false) the
  // scaled canvas of the last update is reused if the sizes are the same.
  void UpdateOverview(bool canvasChanged = true);
  // The picture last drawn (empty before any mosaic).
  const QImage& Picture() const { return picture_; }

  void Button1Click();
  void cbindicatorClick();
  // A press or a drag with the left button at point (x, y) of Image1: the
  // view is asked to show that canvas point in its middle.
  void Image1MouseAt(int x, int y);

  // Set by the main window: shows canvas point (x, y) in the middle of the view.
  std::function<void(int, int)> OnNavigate;

 protected:
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TZorbelShared& app_;
  QImage picture_;
  QImage scaled_;       // the canvas scaled into the image area, without the frame
  QSize scaledCanvas_;  // the canvas size and the area size it was made for
  QSize scaledArea_;
  TOverviewGeometry geometry_;  // of the last update
};

}  // namespace zb
