// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/windows/pattern_tab.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "gui/windows/zorbel_dialogs.h"
#include "gui/windows/zorbel_shared.h"
#include "setup/windows/mode_window.h"
#include "setup/windows/window_pictures.h"

namespace zb {

// Creates the mask and pattern pickers and the option rows, and stores the controls in the
// window's own fields, so both classes work on the same widgets. BuildShapeRow has to run before
// ListMasks, which fills the mask list, and ShapeStep(true) then lists the patterns of the chosen
// mask. From there a new mask goes through the window's Recompute, while a new pattern calls
// ShapeStep(false) first and recomputes the cells after it. Combo positions count from 0 and
// catalogue numbers from 1, so each crossing adds one. The border colour is the one setting held
// here and not in a control.
TPatternTab::TPatternTab(TModeWindow& window) : w_(window) {}

// The returned layout has no parent yet; the two groups get theirs when the caller installs it in
// a widget. Both lists start empty.
QLayout* TPatternTab::BuildShapeRow() {
  TModeWindow& w = w_;
  const bool tile = w.Mode() == TMosaicMode::Tile;
  auto* shapes = new QHBoxLayout;
  auto* shapeGroup = new QGroupBox(tile ? QStringLiteral("Tile Shape") : QStringLiteral("Cell Shape"));
  auto* sg = new QVBoxLayout(shapeGroup);
  sg->setSpacing(2);
  sg->addWidget(Label(QStringLiteral("Choose a cell shape")));
  w.lbmaskct = Named(Label(QStringLiteral("total")), "lbmaskct");
  sg->addWidget(w.lbmaskct);
  w.cbmask = Named(new QComboBox, "cbmask");
  sg->addWidget(w.cbmask);
  w.imgMov = Picture("imgMov", 129, 129);
  sg->addWidget(w.imgMov, 0, Qt::AlignHCenter);
  sg->addStretch(1);
  shapes->addWidget(shapeGroup);

  auto* patternGroup = new QGroupBox(tile ? QStringLiteral("Tile Pattern") : QStringLiteral("Cell Pattern"));
  auto* pg = new QVBoxLayout(patternGroup);
  pg->setSpacing(2);
  pg->addWidget(Label(QStringLiteral("Choose a cell pattern")));
  w.lbpatcount = Named(Label(QStringLiteral("total 0")), "lbpatcount");
  pg->addWidget(w.lbpatcount);
  w.cbpattern = Named(new QComboBox, "cbpattern");
  pg->addWidget(w.cbpattern);
  w.imgPov = Picture("imgPov", 129, 129);
  pg->addWidget(w.imgPov, 0, Qt::AlignHCenter);
  pg->addWidget(GreenHint(QStringLiteral(
      "Hint:\nTo make a Regular Polygon cell.\nPlease adjust cell width and height,\nLet Cell "
      "Aspect Ratio equals to\nRegular Aspect Ratio showed above.")));
  shapes->addWidget(patternGroup);

  // The window is the context object, so the connection ends with it. The lambda holds this
  // object, which therefore has to live as long as the combo box can send signals. Until Built()
  // is true a change is ignored.
  QObject::connect(w.cbmask, &QComboBox::currentIndexChanged, &w, [this] {
    if (w_.Built()) w_.Recompute(TRecompute::Shape);
  });
  QObject::connect(w.cbpattern, &QComboBox::currentIndexChanged, &w, [this] {
    // Clearing a combo box also signals a change, with index -1, so empty lists are turned away
    // here.
    if (!w_.Built() || w_.cbmask->count() == 0 || w_.cbpattern->count() == 0) return;
    // With false the pattern list is left alone; listing it again would put the choice back to the
    // first pattern. The step comes before Recompute so that the project already holds the new
    // pattern when the cells are worked out.
    ShapeStep(false);
    w_.Recompute(TRecompute::Cells);
  });
  return shapes;
}

bool TPatternTab::ListMasks() {
  TModeWindow& w = w_;
  // The catalogue is opened anew on each call, and later pattern lookups use this one.
  catalogue_ = TMaskCatalogue(w.App().ProgramDir / "masks");
  const int n = catalogue_.MaskCount();
  w.lbmaskct->setText("total " + QString::number(n));
  // Clearing the box and adding the first item both signal a change, which would start a Recompute
  // on a half-filled list. As the final choice is silent too, the patterns are not listed here;
  // that takes a ShapeStep(true).
  const QSignalBlocker block(w.cbmask);
  w.cbmask->clear();
  for (int m = 1; m <= n; ++m) w.cbmask->addItem(TextOf(catalogue_.MaskName(m)));
  if (n > 0) w.cbmask->setCurrentIndex(0);
  return n > 0;
}

// Works from the current choice in the boxes. With no masks, or a mask without patterns, the
// project keeps the indexes it had, so MaskIndex and PatternIndex change together.
void TPatternTab::ShapeStep(bool listPatterns) {
  TModeWindow& w = w_;
  if (w.cbmask->count() == 0) return;
  // The third entry has index 2 and is mask 3 of the catalogue.
  const int m = w.cbmask->currentIndex() + 1;
  if (listPatterns) {
    const QPixmap overview = FittedFile(catalogue_.MaskOverviewFile(m), w.imgMov->width());
    // A picture that could not be had leaves the label as it is.
    if (!overview.isNull()) w.imgMov->setPixmap(overview);
    const int n = catalogue_.PatternCount(m);
    w.lbpatcount->setText("total " + QString::number(n));
    // Without the blocker the refill would run the pattern handler, and with it another ShapeStep
    // and a Recompute, in the middle of this step.
    const QSignalBlocker block(w.cbpattern);
    w.cbpattern->clear();
    for (int p = 1; p <= n; ++p) w.cbpattern->addItem(TextOf(catalogue_.PatternName(m, p)));
    if (n > 0) w.cbpattern->setCurrentIndex(0);
  }
  if (w.cbpattern->count() == 0) return;
  TzbProject07& project = w.WorkingProject();
  project.MaskIndex = m;
  project.PatternIndex = w.cbpattern->currentIndex() + 1;
  const QPixmap overview =
      FittedFile(catalogue_.PatternOverviewFile(project.MaskIndex, project.PatternIndex), w.imgPov->width());
  if (!overview.isNull()) w.imgPov->setPixmap(overview);
}

// Takes the choice from the boxes, not from the project, and loads the record from the catalogue
// on each call. While either list is empty the result is a default TCellShapeChoice, with no
// record loaded.
TCellShapeChoice TPatternTab::ShapeChoice() const {
  TCellShapeChoice shape;
  if (w_.cbmask->count() == 0 || w_.cbpattern->count() == 0) return shape;
  shape.Mask = w_.cbmask->currentIndex() + 1;
  shape.Pattern = w_.cbpattern->currentIndex() + 1;
  shape.Record = catalogue_.LoadPattern(shape.Mask, shape.Pattern);
  return shape;
}

QWidget* TPatternTab::BuildRandomRow(QWidget* parent) {
  TModeWindow& w = w_;
  auto* row = new QWidget(parent);
  auto* g = new QGridLayout(row);
  g->setContentsMargins(0, 0, 0, 0);
  w.tbrandom = Named(new QSlider(Qt::Horizontal), "tbrandom");
  w.tbrandom->setRange(1, 100);
  w.tbrandom->setValue(20);
  // The slider got its value before the connection below exists, so the label has to be given its
  // first text here; later changes of the slider overwrite it.
  w.lbrl = Named(Label(w.Mode() == TMosaicMode::Beginner ? QStringLiteral("20") : QStringLiteral("0")), "lbrl");
  g->addWidget(Label(QStringLiteral("Randomize Level      Low <- -> High")), 0, 0, 1, 2);
  g->addWidget(w.tbrandom, 1, 0);
  g->addWidget(w.lbrl, 1, 1);
  g->addWidget(Label(QStringLiteral("(0 to 100)")), 2, 0);
  QObject::connect(w.tbrandom, &QSlider::valueChanged, &w, [this](int v) { w_.lbrl->setText(QString::number(v)); });
  return row;
}

// Each call puts new controls into the same window fields, so a window should build this group
// once; a second call would leave the first set on screen but unread. Both required texts are
// taken as Latin-1.
QGroupBox* TPatternTab::BuildRepeatGroup(const char* title, const char* limitText, const char* minCaption) {
  TModeWindow& w = w_;
  auto* repeat = new QGroupBox(QString::fromLatin1(title));
  auto* rg = new QGridLayout(repeat);
  w.seCellRadius = MakeSpin(repeat, "seCellRadius", 0, 100, 1);
  w.cblimitrepeat = Named(new QCheckBox(QString::fromLatin1(limitText)), "cblimitrepeat");
  w.ecellrepeattimeMax = MakeSpin(repeat, "ecellrepeattimeMax", 1, 1000000, 20);
  w.ecellrepeattimeMin = MakeSpin(repeat, "ecellrepeattimeMin", 0, 1000, 1);
  rg->addWidget(Label(QStringLiteral("Minimum Cell Image Repeat Radius")), 0, 0);
  rg->addWidget(w.seCellRadius, 0, 1);
  rg->addWidget(w.cblimitrepeat, 1, 0, 1, 2);
  rg->addWidget(Label(QStringLiteral("Max file repeat")), 2, 0);
  rg->addWidget(w.ecellrepeattimeMax, 2, 1);
  // A null minCaption leaves out the caption alone; the spin box below is still made, so code
  // reading it needs no test.
  if (minCaption) rg->addWidget(Label(QString::fromLatin1(minCaption)), 3, 0);
  rg->addWidget(w.ecellrepeattimeMin, 3, 1);
  return repeat;
}

// The arguments are the starting values of the three limits, held to 0..255 by the spin boxes: 300
// would start as 255. The randomize row is part of this group, so a tab that uses it must not call
// BuildRandomRow as well.
QGroupBox* TPatternTab::BuildDifferenceGroup(int shape, int average, int highest) {
  TModeWindow& w = w_;
  auto* advanced = new QGroupBox(QStringLiteral("Advance Options"));
  auto* ag = new QGridLayout(advanced);
  w.eshapediff = MakeSpin(advanced, "eshapediff", 0, 255, shape);
  w.EcolordiffAvg = MakeSpin(advanced, "EcolordiffAvg", 0, 255, average);
  w.EcolordiffSingle = MakeSpin(advanced, "EcolordiffSingle", 0, 255, highest);
  ag->addWidget(Label(QStringLiteral("Max Shape Difference")), 0, 0);
  ag->addWidget(w.eshapediff, 0, 1);
  ag->addWidget(Label(QStringLiteral("Max Color Difference - (RGB Average)")), 1, 0);
  ag->addWidget(w.EcolordiffAvg, 1, 1);
  ag->addWidget(Label(QStringLiteral("Max Color Difference  (Highest Channel)")), 2, 0);
  ag->addWidget(w.EcolordiffSingle, 2, 1);
  ag->addWidget(BuildRandomRow(advanced), 3, 0, 1, 2);
  return advanced;
}

QWidget* TPatternTab::BuildBorderRow(QWidget* parent) {
  TModeWindow& w = w_;
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(Label(QStringLiteral("Cell Border Color")));
  auto* swatch = Named(new TClickPicture, "imgcolor");
  swatch->setFixedSize(32, 18);
  // The swatch starts from borderColor_, so the row shows the colour BorderColor() returns even
  // before a click.
  swatch->setPixmap(Swatch(borderColor_, QSize(32, 18)));
  w.imgcolor = swatch;
  h->addWidget(swatch);
  h->addSpacing(12);
  h->addWidget(Label(QStringLiteral("Border Size (Pixels) :")));
  w.ebs = MakeSpin(row, "ebs", 0, 20, 0);
  h->addWidget(w.ebs);
  h->addStretch(1);
  QObject::connect(swatch, &TClickPicture::Clicked, &w, [this] { imgcolorClick(); });
  return row;
}

namespace {

// A spin edit that takes any whole number while it is typed and brings it
// into its range when the keyboard focus leaves (or Return is pressed): 25
// typed into 0..20 becomes 20 instead of losing the 5.
class TRangedSpinBox final : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  // Intermediate lets typing go on, while Invalid refuses the key. In 0..20, "2" is Acceptable,
  // "25" Intermediate and "2x" Invalid. Reading as 64 bits lets a number too large for int still
  // count as out of range; one too large even for that is refused.
  QValidator::State validate(QString& text, int&) const override {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+")) return QValidator::Intermediate;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok) return QValidator::Invalid;
    return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
  }
  // Text that is no number, such as a lone "-", is left unchanged for the spin box's correction
  // mode.
  void fixup(QString& text) const override {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    // The explicit type is needed because the value is 64 bits wide and the limits are int. In
    // 0..20, -7 becomes 0.
    if (ok) text = QString::number(std::clamp<qlonglong>(v, minimum(), maximum()));
  }
};

}  // namespace

QSpinBox* TPatternTab::MakeSpin(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* spin = Named(new TRangedSpinBox(parent), name);
  spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  // The range has to come before the value: a new spin box runs from 0 to 99 and would cut a
  // starting value of 150 down to 99.
  spin->setRange(lo, hi);
  spin->setValue(value);
  spin->setMinimumWidth(70);
  return spin;
}

// TColor keeps red in the lowest byte, then green, then blue. Red 255, green 128 and blue 0 make
// 0x0080FF, and the shifts here and below have to mirror each other.
void TPatternTab::imgcolorClick() {
  const QColor initial(int(borderColor_ & 0xFF), int((borderColor_ >> 8) & 0xFF), int((borderColor_ >> 16) & 0xFF));
  const std::optional<QColor> chosen = w_.App().Dialogs->ChooseColor(&w_, initial);
  // Without a chosen colour both the stored value and the swatch stay as they were.
  if (!chosen) return;
  borderColor_ = TColor(chosen->red()) | (TColor(chosen->green()) << 8) | (TColor(chosen->blue()) << 16);
  w_.imgcolor->setPixmap(Swatch(borderColor_, w_.imgcolor->size()));
}

}  // namespace zb
