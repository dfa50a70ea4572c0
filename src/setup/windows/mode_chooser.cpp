// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/windows/mode_chooser.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <filesystem>

#include "gui/windows/gui_support.h"
#include "gui/windows/zorbel_shared.h"
#include "gui/windows/zorbel_dialogs.h"
#include "setup/mode_settings.h"
#include "setup/windows/window_pictures.h"

namespace zb {

namespace {

// The pictures of the three mode buttons, drawn here: a small photo mosaic,
// the same with a slider over it, and tiles with grout between them.
QPixmap ModePicture(int kind, int side) {
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Integer division leaves a margin of at least 4 pixels: a side of 105 gives cells of 97 / 6 =
  // 16, so the grid covers pixels 4 to 99.
  const int n = 6, cell = (side - 8) / n;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // A warm sun over a blue sea, in cells.
      const double dx = x - 2.0, dy = y - 1.5;
      // The centre lies at column 2, between rows 1 and 2. Cell (2, 0) gives 0 + 2.25 and is sun,
      // (1, 0) gives 1 + 2.25 and is not, so rows 0 to 3 hold 1, 3, 3 and 1 sun cells. The sun is
      // tested before the sea, so cell (2, 3) stays orange although row 3 is sea.
      const bool sun = dx * dx + dy * dy < 2.6;
      QColor c = sun ? QColor(250, 190 - 10 * y, 40) : y >= 3 ? QColor(30, 90 + 20 * x, 170 + 10 * y)
                                                               : QColor(120 + 15 * x, 180, 235);
      if (kind == 2) {
        // Tiles keep plain colours.
        c = QColor::fromHsv(c.hue(), std::min(255, c.saturation() + 40), c.value());
      }
      const QRect r(4 + x * cell, 4 + y * cell, cell, cell);
      if (kind == 2) {
        // The grout colour fills the whole cell first and the tile face is drawn 2 pixels inside
        // it, so a 16 pixel cell shows a 12 pixel face and neighbouring faces stand 4 pixels
        // apart.
        p.fillRect(r, QColor(200, 200, 195));
        p.fillRect(r.adjusted(2, 2, -2, -2), c);
      } else {
        p.fillRect(r, c);
        p.setPen(QColor(255, 255, 255, 90));
        p.drawLine(r.topLeft(), r.bottomRight());
      }
    }
  if (kind == 1) {
    // Sliders for the render options.
    p.setPen(QPen(Qt::black, 2));
    for (int i = 0; i < 3; ++i) {
      const int y = side - 30 + i * 9;
      p.drawLine(14, y, side - 14, y);
      p.setBrush(i == 1 ? Qt::red : Qt::yellow);
      // The remainder spreads the knobs unevenly yet keeps their centres between 20 and side - 21.
      // For a side of 105 they fall at x = 37, 66 and 30, on lines at y = 75, 84 and 93.
      p.drawEllipse(QPoint(20 + (i * 29 + 17) % (side - 40), y), 4, 4);
    }
  }
  return pixmap;
}

QPixmap HelpPicture(int side) {
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 110, 200));
  p.setPen(Qt::NoPen);
  p.drawEllipse(3, 3, side - 6, side - 6);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(side * 2 / 3);
  f.setBold(true);
  p.setFont(f);
  p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("?"));
  return pixmap;
}

// Makes the button and a separate caption label below it, both owned by the parent. The label is 4
// pixels wider than the button on each side, so a 105 pixel button at (17, 4) gets its caption at
// (13, 110), 113 pixels wide.
QToolButton* ModeButton(QWidget* parent, const char* name, const char* caption, QPixmap picture,
                        int x, int y, int side) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(x, y, side, side);
  b->setIcon(QIcon(picture));
  b->setIconSize(QSize(side - 8, side - 8));
  b->setAutoRaise(true);
  // Without tracking, mouse moves arrive only while a button is held, and eventFilter would miss
  // plain hovering.
  b->setMouseTracking(true);
  b->setToolTip(QString::fromLatin1(caption));
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setObjectName(QString::fromLatin1(name) + "Caption");
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
  label->setGeometry(x - 4, y + side + 1, side + 8, 32);
  return b;
}

}  // namespace

Tfselectnew::Tfselectnew(TZorbelShared& app, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      app_(app) {
  setObjectName(QStringLiteral("fselectnew"));
  setWindowTitle(QStringLiteral("Choose a mode you wish to use"));
  setFixedSize(467, 318);

  SpeedButton1 = ModeButton(this, "SpeedButton1", "Beginner Photomosaic", ModePicture(0, 105), 17, 4, 105);
  SpeedButton2 = ModeButton(this, "SpeedButton2", "Advanced Photomosaic", ModePicture(1, 105), 137, 4, 105);
  SpeedButton5 = ModeButton(this, "SpeedButton5", "Tile Mosaic Plan", ModePicture(2, 105), 257, 4, 105);
  SpeedButton7 = ModeButton(this, "SpeedButton7", "Help", HelpPicture(65), 383, 24, 65);
  // The help button is left out on purpose of the rule in eventFilter, which takes any watched
  // object other than the first two buttons for the Tile one.
  for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton5}) b->installEventFilter(this);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(17, 146, 433, 145);
  Memo1->setReadOnly(true);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  // The window is a plain QWidget without a layout, so the bar is placed by hand along the bottom
  // edge, from y = 296, just below the text box that ends at 291.
  StatusBar1->setGeometry(0, 318 - 22, 467, 22);
  StatusBar1->setSizeGripEnabled(false);

  connect(SpeedButton1, &QToolButton::clicked, this, &Tfselectnew::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &Tfselectnew::SpeedButton2Click);
  connect(SpeedButton5, &QToolButton::clicked, this, &Tfselectnew::SpeedButton5Click);
  connect(SpeedButton7, &QToolButton::clicked, this, &Tfselectnew::SpeedButton7Click);
  CentreOnScreen(*this);
}

bool Tfselectnew::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
    const TMosaicMode mode = watched == SpeedButton1   ? TMosaicMode::Beginner
                             : watched == SpeedButton2 ? TMosaicMode::Intermediate
                                                       : TMosaicMode::Tile;
    QStringList lines;
    for (const std::string& line : ModeDescription(mode)) lines << TextOf(line);
    const QString text = lines.join('\n');
    // Mouse moves come in quick succession over one button; setting the same text each time would
    // rebuild the document and lose the reader's scroll position.
    if (Memo1->toPlainText() != text) Memo1->setPlainText(text);
  }
  // The event is only observed: the base implementation returns false, so the button still gets it
  // for its own hover and click handling.
  return QWidget::eventFilter(watched, event);
}

void Tfselectnew::SpeedButton1Click() {
  // The mode window is asked for before this one closes, and the other two mode buttons keep the
  // same order.
  app_.ShowModeWindow(TMosaicMode::Beginner);
  close();
}

void Tfselectnew::SpeedButton2Click() {
  app_.ShowModeWindow(TMosaicMode::Intermediate);
  close();
}

void Tfselectnew::SpeedButton5Click() {
  app_.ShowModeWindow(TMosaicMode::Tile);
  close();
}

// Unlike the mode buttons, this one leaves the chooser open whether or not the manual is found.
void Tfselectnew::SpeedButton7Click() {
  const std::filesystem::path manual = app_.ProgramDir / "zb8help.pdf";
  std::error_code ec;
  // With an error code the test returns false instead of throwing, so a path that cannot be
  // examined also ends in the message.
  if (!std::filesystem::is_regular_file(manual, ec)) {
    app_.Dialogs->ShowMessage(this, QStringLiteral("zb8help.pdf file is missing."),
                              QStringLiteral("Caution"));
    return;
  }
  app_.Dialogs->ShowDocument(this, TextOf(manual));
}

}  // namespace zb
