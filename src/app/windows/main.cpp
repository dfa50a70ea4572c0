// SPDX-License-Identifier: GPL-3.0-or-later
// zorbel: the photo-mosaic designer. `zorbel [PROJECT]` starts it; PROJECT
// (a project folder or its project.ZB8) is opened at start as "Load" does.
#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "foundation/program_info.h"
#include "gui/windows/gui_support.h"
#include "app/windows/startup.h"
#include "gui/windows/toolbar_pictures.h"
#include "gui/windows/zorbel_dialogs.h"
#include "viewer/project_commands.h"
#include "viewer/windows/main_window.h"

namespace {
const char* const kUsage =
    "usage: zorbel [PROJECT]\n"
    "       zorbel --help | --version\n"
    "  PROJECT  a project folder or its project.ZB8, opened at start\n";
}  // namespace

int main(int argc, char** argv) {
  // Answered before the application object is made: they need no display.
  if (const int answered = zb::AnswerInfoOption(argc, argv, "zorbel", kUsage); answered >= 0)
    return answered;
  if (const int wrong = zb::CheckWindowArguments(argc, argv, 1, kUsage); wrong >= 0) return wrong;
  QApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zorbel"));
  QApplication::setWindowIcon(QIcon(zb::ProductEmblem(64)));
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.size() > 1 || (args.size() == 1 && args[0].startsWith(QLatin1Char('-')))) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  zb::QtZorbelDialogs dialogs;
  zb::TZorbelProgram program(zb::ToPath(QCoreApplication::applicationDirPath()), dialogs);
  program.MainWindow().show();
  if (!args.isEmpty())
    program.MainWindow().OpenProject(zb::ProjectFileFromArgument(zb::ToPath(args[0])), true);
  return application.exec();
}
