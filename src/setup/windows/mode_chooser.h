// SPDX-License-Identifier: GPL-3.0-or-later
// The mode chooser (Tfselectnew): the small window a new mosaic starts
// from. Three picture buttons open the Beginner, Intermediate and Tile
// mosaic plan windows; a text box describes the mode under the mouse.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>
#include <QWidget>

namespace zb {

class TZorbelShared;

class Tfselectnew final : public QWidget {
  Q_OBJECT
 public:
  explicit Tfselectnew(TZorbelShared& app, QWidget* parent = nullptr);

  void SpeedButton1Click();  // Beginner
  void SpeedButton2Click();  // Intermediate
  void SpeedButton5Click();  // Tile mosaic plan
  void SpeedButton7Click();  // Help

  QToolButton* SpeedButton1;
  QToolButton* SpeedButton2;
  QToolButton* SpeedButton5;
  QToolButton* SpeedButton7;
  QPlainTextEdit* Memo1;
  QStatusBar* StatusBar1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TZorbelShared& app_;
};

}  // namespace zb
