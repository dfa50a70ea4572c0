// SPDX-License-Identifier: GPL-3.0-or-later
// The About window of zorbel: product name, release date, two pictures and
// "Ok". Shown modeless.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zb {

class Tfabout : public QDialog {
  Q_OBJECT

 public:
  explicit Tfabout(QWidget* parent = nullptr);

  QLabel* Image1;       // the product emblem
  QLabel* Image2;       // a mosaic scene
  QLabel* ProductName;
  QLabel* ReleaseDate;
  QPushButton* btok;    // "Ok"

  void btokClick();
};

}  // namespace zb
