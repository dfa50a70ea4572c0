// SPDX-License-Identifier: GPL-3.0-or-later
// scalder: scales every picture of a folder to fit a size and writes JPEGs.
#include <QApplication>
#include <cstdio>

#include "foundation/program_info.h"
#include "tools/common/windows/tool_dialogs.h"
#include "tools/scalder/windows/scalder_window.h"

// Answers command-line options first and opens the window only when no arguments are left over.
// The option checks run before QApplication exists, so help and version need no display.
int main(int argc, char** argv) {
  const char* usage =
      "usage: scalder\n"
      "       scalder --help | --version\n"
      "Opens the window that scales every picture of a folder to fit a size and saves it as JPEG.\n";
  // A result of 0 or more is the exit code; a negative one means carry on.
  if (const int answered = zb::AnswerInfoOption(argc, argv, "scalder", usage); answered >= 0)
    return answered;
  if (const int wrong = zb::CheckWindowArguments(argc, argv, 0, usage); wrong >= 0) return wrong;
  QApplication app(argc, argv);
  // QApplication has removed the options it knows by now, so anything beyond the program name is
  // an unknown argument.
  if (QCoreApplication::arguments().size() > 1) {
    std::fputs(usage, stderr);
    return 2;
  }
  // Declared before the form, which keeps a reference to it, and so destroyed after it.
  zb::QtToolDialogs dialogs;
  zb::scalder::TForm1 form(dialogs);
  form.show();
  return app.exec();
}
