// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/common/windows/about_box.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace zb {

// Draws the tools' icon in code and lays out the About dialog around it. The constructor builds a
// sunken panel with the icon and texts, places the OK button below it and connects that button to
// closing the dialog. All children belong to the dialog or its panel through Qt parents, so the
// label and button pointers stay valid only as long as the dialog lives.
QIcon ToolIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  static const QColor kTiles[4][4] = {
      {0x2e6fba, 0x4d8fd6, 0xe8b33a, 0xd9822b},
      {0x3f9c5a, 0x2e6fba, 0xd9822b, 0xc44536},
      {0x7bbf6a, 0x3f9c5a, 0xc44536, 0x8e3b8a},
      {0xe8b33a, 0x7bbf6a, 0x8e3b8a, 0x2e6fba}};
  // Cells are 8 pixels apart but filled only 7 wide and high, so a white line separates the tiles;
  // four cells of 8 fill the 32 pixels.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) painter.fillRect(col * 8, row * 8, 7, 7, kTiles[row][col]);
  // Painting has to finish before the pixmap is copied into the icon.
  painter.end();
  return QIcon(pixmap);
}

TAboutBox::TAboutBox(const QString& toolName, const QString& comment, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  setModal(false);
  setFixedSize(298, 216);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);
  panel->setGeometry(8, 8, 282, 161);

  ProgramIcon = new QLabel(panel);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setGeometry(8, 8, 65, 57);
  ProgramIcon->setAlignment(Qt::AlignCenter);
  ProgramIcon->setPixmap(ToolIcon().pixmap(32, 32));

  ProductName = new QLabel(QStringLiteral("Zorbel Image Tool "), panel);
  ProductName->setObjectName(QStringLiteral("ProductName"));
  ProductName->setGeometry(88, 16, 186, 16);

  Version = new QLabel(QStringLiteral("V1.0"), panel);
  Version->setObjectName(QStringLiteral("Version"));
  Version->setGeometry(88, 40, 186, 16);

  ToolName = new QLabel(toolName, panel);
  ToolName->setObjectName(QStringLiteral("ToolName"));
  ToolName->setGeometry(8, 80, 266, 16);

  Comments = new QLabel(comment, panel);
  Comments->setObjectName(QStringLiteral("Comments"));
  Comments->setGeometry(8, 104, 266, 48);
  Comments->setWordWrap(true);
  Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  // Centred by hand: 111 pixels on the left and 298 - 111 - 75 = 112 on the right.
  OKButton->setGeometry(111, 180, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

// Closing only hides the dialog, since delete-on-close is not set, so its owner can show the same
// object again.
void TAboutBox::OKButtonClick() { close(); }

}  // namespace zb
