// SPDX-License-Identifier: GPL-3.0-or-later
// sortling: sorts the pictures of a folder into folders by aspect ratio.
#include <QApplication>
#include <cstdio>

#include "foundation/program_info.h"
#include "tools/common/windows/tool_dialogs.h"
#include "tools/sortling/windows/sortling_window.h"

// Answers the information options and checks the arguments before Qt starts, then builds the
// dialogs and the form and runs the event loop. A result of 0 or more from either check ends the
// program with that exit code.
int main(int argc, char** argv) {
  const char* usage =
      "usage: sortling\n"
      "       sortling --help | --version\n"
      "Opens the window that sorts the pictures of a folder into folders by aspect ratio.\n";
  if (const int answered = zb::AnswerInfoOption(argc, argv, "sortling", usage); answered >= 0)
    return answered;
  if (const int wrong = zb::CheckWindowArguments(argc, argv, 0, usage); wrong >= 0) return wrong;
  QApplication app(argc, argv);
  if (QCoreApplication::arguments().size() > 1) {
    std::fputs(usage, stderr);
    return 2;
  }
  // Declared before the form, which keeps a reference to it, so it is destroyed after the form.
  zb::QtToolDialogs dialogs;
  zb::sortling::TForm1 form(dialogs);
  form.show();
  return app.exec();
}
