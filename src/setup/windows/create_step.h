// SPDX-License-Identifier: GPL-3.0-or-later
// The output tab of a mode window and the step it ends with: the project
// brief, the project folder and "Create", which applies the settings,
// checks them, writes the project into a new folder through the core, hands
// it to the main project and asks for the render.
#pragma once

class QWidget;

namespace zb {

class TModeWindow;

class TCreateStep {
 public:
  explicit TCreateStep(TModeWindow& window);

  QWidget* BuildOutputTab(const char* caption);
  // The project brief, as showing the "Output" tab writes it.
  void ShowBrief();
  // "Create Photo Mosaic": waits while a render job runs, then creates.
  void sboutputClick();

 private:
  void Button2Click();
  void CreateNow();

  TModeWindow& w_;
  bool createPending_ = false;
};

}  // namespace zb
