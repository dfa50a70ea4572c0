// SPDX-License-Identifier: GPL-3.0-or-later
// The About window of the batch tools: product line, version, the tool's
// name and what it is for, an icon and an OK button. Shown modeless.
#pragma once

#include <QDialog>
#include <QIcon>

class QLabel;
class QPushButton;

namespace zb {

// The tools' icon: a small grid of coloured tiles.
QIcon ToolIcon();

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  TAboutBox(const QString& toolName, const QString& comment, QWidget* parent = nullptr);

  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* ToolName;
  QLabel* Comments;
  QPushButton* OKButton;

 private:
  void OKButtonClick();
};

}  // namespace zb
