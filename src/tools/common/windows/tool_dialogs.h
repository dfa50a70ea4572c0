// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog the batch tools open goes through ToolDialogs, so that tests
// can answer them without a person.
#pragma once

#include <QString>

class QWidget;

namespace zb {

class ToolDialogs {
 public:
  virtual ~ToolDialogs() = default;
  // The open-file dialog (opdlg, no filter): one file name, empty when cancelled.
  virtual QString OpenFile(QWidget* parent) = 0;
  // The folder chooser (fddlg) opened at `start`: a folder, empty when cancelled.
  virtual QString ChooseFolder(QWidget* parent, const QString& start) = 0;
  // A modal message box with an OK button.
  virtual void ShowMessage(QWidget* parent, const QString& text, const QString& caption) = 0;
};

class QtToolDialogs final : public ToolDialogs {
 public:
  QString OpenFile(QWidget* parent) override;
  QString ChooseFolder(QWidget* parent, const QString& start) override;
  void ShowMessage(QWidget* parent, const QString& text, const QString& caption) override;
};

}  // namespace zb
