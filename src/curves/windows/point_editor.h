// SPDX-License-Identifier: GPL-3.0-or-later
// The point editor (Tfpedit): drags the five control points of the enhance
// or the alpha curve, shows the curve and its preview bars, saves and loads
// curve files and applies the points to the Intermediate window's project.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include "curves/point_editing.h"

namespace zb {

class TZorbelShared;

// A picture of the editor that reports mouse presses, moves and releases in
// its own coordinates.
class TCurvePicture final : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void Pressed(int x, int y);
  void Moved(int x, int y);
  void Released(int x, int y);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class Tfpedit final : public QWidget {
  Q_OBJECT
 public:
  explicit Tfpedit(TZorbelShared& app, QWidget* parent = nullptr);

  // Opens the editor on the enhance or the alpha curve, with the points of
  // the program-wide set of that curve; "Apply" writes into `target`.
  void OpenPointEditor(TCurveKind mode, TzbProject07* target);

  void RedrawPoints();
  void RedrawPreview();

  const TPointEditorState& State() const { return state_; }
  TzbProject07* ApplyTarget() const { return target_; }

  QLabel* Label1;
  TCurvePicture* img1;
  TCurvePicture* img2;
  QLabel* Image1;
  QLabel* Image2;
  QPushButton* btdefault;
  QPushButton* Button4;
  QPushButton* Button5;
  QPushButton* btapply;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TCurvePoints& GlobalSet();
  void MousePress(int x, int y);
  void MouseMove(int x, int y);
  void MouseRelease(int x, int y);
  void btdefaultClick();
  void Button4Click();
  void Button5Click();
  void btapplyClick();

  TZorbelShared& app_;
  TPointEditorState state_;
  TzbProject07* target_ = nullptr;
};

}  // namespace zb
