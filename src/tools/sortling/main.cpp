// sortling: sorts the pictures of a folder into folders by aspect ratio.
#include <QApplication>

#include "tools/common/tool_dialogs.h"
#include "tools/sortling/sortling_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zb::QtToolDialogs dialogs;
  zb::sortling::TForm1 form(dialogs);
  form.show();
  return app.exec();
}
