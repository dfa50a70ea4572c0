// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/windows/main_window_status.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>

#include "viewer/windows/main_window.h"

namespace zb {

namespace {

// A status bar panel that shortens its text in the middle when the panel is
// too narrow, so a long file name keeps its folder's start and its own name
// (and a note after it); the whole text is its tool tip.
class TStatusPanel : public QLabel {
 public:
  explicit TStatusPanel(QWidget* parent) : QLabel(parent) {}
  void SetFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    Shorten();
  }
  const QString& FullText() const { return full_; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    Shorten();
  }

 private:
  void Shorten() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, contentsRect().width() - 2)); }
  QString full_;
};

}  // namespace

void BuildMainStatusBar(TForm1& w) {
  w.STbar = new QStatusBar(&w);
  w.STbar->setObjectName(QStringLiteral("STbar"));
  w.STbar->setSizeGripEnabled(true);
  auto* panels = new QWidget(w.STbar);
  auto* row = new QHBoxLayout(panels);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const int widths[4] = {200, 200, 150, 50};
  for (int i = 0; i < 4; ++i) {
    auto* label = new TStatusPanel(panels);
    label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    if (i < 3)
      label->setFixedWidth(widths[i]);
    else
      label->setMinimumWidth(widths[i]);
    row->addWidget(label, i == 3 ? 1 : 0);
    w.StatusPanels[i] = label;
  }
  w.STbar->addWidget(panels, 1);
  w.lbzoom = new QLabel(w.STbar);
  w.lbzoom->setObjectName(QStringLiteral("lbzoom"));
  w.lbzoom->setMinimumWidth(60);
  w.lbzoom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  w.STbar->addPermanentWidget(w.lbzoom);
  w.setStatusBar(w.STbar);
}

void TForm1::SetStatusText(int panel, const QString& text) {
  if (panel >= 0 && panel < 4) static_cast<TStatusPanel*>(StatusPanels[panel])->SetFullText(text);
}

void TForm1::ClearStatusTexts() {
  for (int p = 0; p < 4; ++p) SetStatusText(p, QString());
}

QString TForm1::StatusText(int panel) const {
  return panel >= 0 && panel < 4 ? static_cast<TStatusPanel*>(StatusPanels[panel])->FullText() : QString();
}

void TForm1::ShowStatusTexts(const TStatusTexts& texts) {
  for (int p = 0; p < 4; ++p)
    if (texts.Panels[std::size_t(p)]) SetStatusText(p, QString::fromLocal8Bit(*texts.Panels[std::size_t(p)]));
}

}  // namespace zb
