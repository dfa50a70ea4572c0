// scalder: scales every picture of a folder to fit a size and writes JPEGs.
#include <QApplication>

#include "tools/common/tool_dialogs.h"
#include "tools/scalder/scalder_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zb::QtToolDialogs dialogs;
  zb::scalder::TForm1 form(dialogs);
  form.show();
  return app.exec();
}
