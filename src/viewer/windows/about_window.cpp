// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/windows/about_window.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "gui/windows/gui_support.h"
#include "zb_version.h"
#include "gui/windows/toolbar_pictures.h"
#include "viewer/windows/main_window.h"

namespace zb {

// Builds a fixed-size, non-modal dialog in the constructor, with each child placed by pixel
// coordinates, and closes it from its one button. The texts and pictures are set once here, so
// nothing has to be refreshed when the window is shown.
Tfabout::Tfabout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("fabout"));
  setWindowTitle(QStringLiteral("About"));
  setModal(false);
  setFixedSize(380, 250);

  Image1 = MakeNamed<QLabel>(this, "Image1", 16, 16, 96, 96);
  Image1->setPixmap(ProductEmblem(96));
  ProductName = MakeNamed<QLabel>(this, "ProductName", 128, 24, 236, 32);
  ProductName->setText(QString::fromLatin1(kApplicationTitle));
  // The label's font is copied, enlarged by 8 points and set back, since changing the copy alone
  // would not affect the label.
  QFont big = ProductName->font();
  big.setPointSize(big.pointSize() + 8);
  big.setBold(true);
  ProductName->setFont(big);
  ReleaseDate = MakeNamed<QLabel>(this, "ReleaseDate", 128, 64, 236, 20);
  ReleaseDate->setText(QString::fromStdString("Released " + ReleaseDayText()));
  auto* line = MakeNamed<QLabel>(this, "Comments", 128, 88, 236, 20);
  line->setText(QStringLiteral("Photo mosaic designer, version %1").arg(QLatin1String(kVersion)));
  Image2 = MakeNamed<QLabel>(this, "Image2", 16, 128, 348, 72);
  Image2->setPixmap(MosaicScene(348, 72));
  btok = MakeNamed<QPushButton>(this, "btok", 152, 212, 75, 25);
  btok->setText(QStringLiteral("Ok"));
  // As the default button it also answers the Enter key.
  btok->setDefault(true);
  connect(btok, &QPushButton::clicked, this, &Tfabout::btokClick);
  CentreOnScreen(*this);
}

// The constructor leaves Qt::WA_DeleteOnClose unset, so by itself closing hides the dialog without
// destroying it.
void Tfabout::btokClick() { close(); }

}  // namespace zb
