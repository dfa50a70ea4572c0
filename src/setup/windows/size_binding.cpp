// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/windows/size_binding.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "setup/windows/mode_window.h"
#include "setup/windows/pattern_tab.h"
#include "setup/windows/window_pictures.h"

namespace zb {

// Builds the size, page and cell controls of a mode window and carries values between them and the
// calculator. The builders store the controls in the window, and their signals call its Recompute
// once Built() is true. A recompute step then runs ReadControls to fill size_, lets the core
// calculate on size_ and the working project, and ends with ShowOutputs, which writes size_ back.
// ShowOutputs uses lbcaspect and lbcellcount without a check, so the cell or tile size group and a
// counter must exist, besides the size tab, before a step runs.
TSizeBinding::TSizeBinding(TModeWindow& window) : w_(window), size_(TSizeControls::Defaults(window.Mode())) {}

QWidget* TSizeBinding::BuildSizeTab(const char* caption) {
  TModeWindow& w = w_;
  const TMosaicMode mode = w.Mode();
  const bool tile = mode == TMosaicMode::Tile;
  auto* tab = Named(new QWidget, "TabMosaicSize");
  QVBoxLayout* v = Column(tab);
  auto* group = new QGroupBox(tile ? QStringLiteral("Final Mosaic Product SIze")
                                   : QStringLiteral("Final Photo Mosaic SIze"));
  auto* g = new QGridLayout(group);
  g->setVerticalSpacing(3);
  // The next free grid row, raised by the last widget put in a row. In Tile the heading takes row
  // 0, the custom size row 1, the two captions row 2, the fit box and radio buttons row 3, and the
  // pixel size row 4. The other modes add the paper box and two PPI rows, so their pixel size
  // lands in row 7.
  int r = 0;

  w.cbpsi = Named(new QComboBox, "cbpsi");
  for (const TPaperEntry& e : PaperList(mode)) w.cbpsi->addItem(TextOf(e.Text));
  w.cbpsi->setCurrentIndex(size_.PaperIndex);
  w.cbppi = Named(new QComboBox, "cbppi");
  for (const TPpiEntry& e : PpiList()) w.cbppi->addItem(TextOf(e.Text));
  w.cbppi->setCurrentIndex(size_.PpiIndex);
  // Tile offers no paper or PPI choice, but both boxes are still made because ReadControls and the
  // connections below use them without a null check. They keep the indexes set from the defaults.
  if (tile) {
    w.cbpsi->hide();
    w.cbppi->hide();
    g->addWidget(Label(QStringLiteral("Set the Mosaic Wall Size")), r++, 0, 1, 4);
  } else {
    g->addWidget(Label(QStringLiteral("Select Paper Size")), r++, 0, 1, 4);
    g->addWidget(w.cbpsi, r++, 0, 1, 4);
  }
  w.epwi = Named(new QLineEdit(TextOf(size_.CustomWidth)), "epwi");
  w.ephi = Named(new QLineEdit(TextOf(size_.CustomHeight)), "ephi");
  w.epwi->setFixedWidth(50);
  w.ephi->setFixedWidth(50);
  w.cbinchmm = Named(new QComboBox, "cbinchmm");
  // ReadControls takes index 1 as cm, so the order of these two entries matters.
  w.cbinchmm->addItems({QStringLiteral("inch"), QStringLiteral("cm")});
  auto* custom = new QHBoxLayout;
  custom->addWidget(w.epwi);
  custom->addWidget(Label(QStringLiteral("X")));
  custom->addWidget(w.ephi);
  custom->addWidget(w.cbinchmm);
  // The label names the cut the fields get (40 inches, 100 cm).
  custom->addWidget(Label(mode == TMosaicMode::Beginner ? QStringLiteral("(Max 40 inches)")
                                                        : QStringLiteral("(Max 40 inches (100 cm))")));
  custom->addStretch(1);
  g->addLayout(custom, r++, 0, 1, 4);
  if (!tile) {
    g->addWidget(Label(mode == TMosaicMode::Intermediate ? QStringLiteral("Select PPI (Pixels Per Inch)")
                                                         : QStringLiteral("Select Resolution (PPI: Pixels Per Inch)")),
                 r++, 0, 1, 4);
    g->addWidget(w.cbppi, r++, 0, 1, 4);
  }
  // The texts must stand in the order of the TFitMode values, since ReadControls casts the index
  // straight to that type.
  w.cbmainuse = Named(new QComboBox, "cbmainuse");
  for (const std::string& t : FitModeTexts()) w.cbmainuse->addItem(TextOf(t));
  // The two captions share a row, so r moves on after the second. The fit box and the radio
  // buttons below share theirs in the same way.
  g->addWidget(Label(QStringLiteral("How to use Mainimage")), r, 0, 1, 2);
  g->addWidget(Label(QStringLiteral("Paper Layout")), r++, 2, 1, 2);
  g->addWidget(w.cbmainuse, r, 0, 1, 2);
  w.rblandscape = Named(new QRadioButton(QStringLiteral("Landscape")), "rblandscape");
  w.RadioButton2 = Named(new QRadioButton(QStringLiteral("Portrait")), "RadioButton2");
  // The layout makes the group box the parent of both buttons, and Qt keeps radio buttons with one
  // parent exclusive. Checking one therefore clears the other.
  w.rblandscape->setChecked(true);
  g->addWidget(w.rblandscape, r, 2);
  g->addWidget(w.RadioButton2, r++, 3);
  w.lbmosaicsize = Named(Label(QString()), "lbmosaicsize");
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(Label(QStringLiteral("The final size in pixels : ")));
  sizeRow->addWidget(w.lbmosaicsize, 1);
  g->addLayout(sizeRow, r++, 0, 1, 4);
  v->addWidget(group);

  auto* pv = new QGroupBox(QStringLiteral("Page Preview"));
  auto* pvl = new QVBoxLayout(pv);
  pvl->setContentsMargins(2, 2, 2, 2);
  const TSize previewSize = PreviewSize(mode);
  // The fixed size of this label is also the size of the bitmap that RecomputeSizeStep has the
  // preview drawn into.
  w.imgPGPV = Picture("imgPGPV", previewSize.Width, previewSize.Height);
  pvl->addWidget(w.imgPGPV, 0, Qt::AlignCenter);
  v->addWidget(pv);

  if (tile) {
    auto* counter = new QGroupBox(QStringLiteral("Tile Count Calculator"));
    auto* cl = new QVBoxLayout(counter);
    // Tile gets its counter label here, where the other modes get it from BuildCellCounter.
    // ShowOutputs writes to lbcellcount in every mode.
    w.lbcellcount = Named(Label(QStringLiteral("Tile Count = 0")), "lbcellcount");
    cl->addWidget(w.lbcellcount);
    v->addWidget(counter);
    // The page group is hidden in this window; its fields stay at their
    // defaults so the page figures can be computed.
    BuildPageGroup(tab)->hide();
  }
  v->addStretch(1);

  // Built() holds back recomputing while tabs are still being made, when controls that
  // ReadControls and ShowOutputs need may not exist yet. The lambda keeps this, so the binding
  // must live as long as the window's controls can send signals.
  auto size = [this] {
    if (w_.Built()) w_.Recompute(TRecompute::Size);
  };
  QObject::connect(w.cbpsi, &QComboBox::currentIndexChanged, &w, size);
  QObject::connect(w.cbppi, &QComboBox::currentIndexChanged, &w, size);
  QObject::connect(w.cbmainuse, &QComboBox::currentIndexChanged, &w, size);
  QObject::connect(w.cbinchmm, &QComboBox::currentIndexChanged, &w, size);
  // Switching orientation toggles both buttons, one off and one on. Reacting to the one that goes
  // on gives one recompute per switch instead of two.
  QObject::connect(w.rblandscape, &QRadioButton::toggled, &w, [size](bool on) {
    if (on) size();
  });
  QObject::connect(w.RadioButton2, &QRadioButton::toggled, &w, [size](bool on) {
    if (on) size();
  });
  // editingFinished comes on Enter or when the field loses focus, so a half-typed number such as
  // "1." is not calculated and then overwritten by ShowOutputs.
  QObject::connect(w.epwi, &QLineEdit::editingFinished, &w, size);
  QObject::connect(w.ephi, &QLineEdit::editingFinished, &w, size);
  w.Tabs->addTab(tab, QString::fromLatin1(caption));
  return tab;
}

// Makes the page controls and stores them in the window. ReadControls tests rbsinglepage, and
// ShowOutputs tests the labels, to tell whether this group was built. Without it the page values
// in size_ stay as they are.
QGroupBox* TSizeBinding::BuildPageGroup(QWidget* parent) {
  TModeWindow& w = w_;
  auto* group = Named(new QGroupBox(QStringLiteral("MultiPage Output"), parent), "gbmultipage");
  auto* g = new QGridLayout(group);
  g->setVerticalSpacing(1);
  g->setContentsMargins(8, 2, 8, 2);
  w.rbsinglepage = Named(new QRadioButton(QStringLiteral("Single Page Output")), "rbsinglepage");
  w.RadioButton3 = Named(new QRadioButton(QStringLiteral("Multipage Output")), "RadioButton3");
  w.rbsinglepage->setChecked(true);
  g->addWidget(w.rbsinglepage, 0, 0, 1, 2);
  g->addWidget(w.RadioButton3, 0, 2, 1, 2);
  w.epgwdpx = TPatternTab::MakeSpin(group, "epgwdpx", 1, 65535, 1024);
  w.epghtpx = TPatternTab::MakeSpin(group, "epghtpx", 1, 65535, 1024);
  w.pgwdinch = Named(Label(QString()), "pgwdinch");
  w.pgwdcm = Named(Label(QString()), "pgwdcm");
  w.pghtinch = Named(Label(QString()), "pghtinch");
  w.pghtcm = Named(Label(QString()), "pghtcm");
  g->addWidget(Label(QStringLiteral("Page Width ( pixels)")), 1, 0);
  g->addWidget(w.epgwdpx, 1, 1);
  g->addWidget(w.pgwdinch, 1, 2);
  g->addWidget(w.pgwdcm, 1, 3);
  g->addWidget(Label(QStringLiteral("Page Height ( pixels)")), 2, 0);
  g->addWidget(w.epghtpx, 2, 1);
  g->addWidget(w.pghtinch, 2, 2);
  g->addWidget(w.pghtcm, 2, 3);
  w.lbmosaicsize2 = Named(Label(QString()), "lbmosaicsize2");
  w.lbpagesize = Named(Label(QStringLiteral("Each Page: 0 MB")), "lbpagesize");
  w.lbpagecount = Named(Label(QStringLiteral("Page Count = 0")), "lbpagecount");
  g->addWidget(w.lbmosaicsize2, 3, 0, 1, 4);
  g->addWidget(w.lbpagesize, 4, 0, 1, 2);
  g->addWidget(w.lbpagecount, 4, 2, 1, 2);

  // Page changes run the size step, not the cell step alone, and wait for Built() as the controls
  // of the size tab do.
  auto size = [this] {
    if (w_.Built()) w_.Recompute(TRecompute::Size);
  };
  QObject::connect(w.rbsinglepage, &QRadioButton::toggled, &w, [size](bool on) {
    if (on) size();
  });
  QObject::connect(w.RadioButton3, &QRadioButton::toggled, &w, [size](bool on) {
    if (on) size();
  });
  QObject::connect(w.epgwdpx, &QSpinBox::valueChanged, &w, size);
  QObject::connect(w.epghtpx, &QSpinBox::valueChanged, &w, size);
  return group;
}

// Makes either the tile fields or the cell spin boxes, never both. ReadControls and ShowOutputs
// test etilewd and ecw to see which set exists, so the unused pointers must stay null. Both
// branches make lbcaspect, which ShowOutputs writes in every mode.
QGroupBox* TSizeBinding::BuildCellSizeGroup() {
  TModeWindow& w = w_;
  auto cells = [this] {
    if (w_.Built()) w_.Recompute(TRecompute::Cells);
  };
  if (w.Mode() == TMosaicMode::Tile) {
    auto* group = new QGroupBox(QStringLiteral("Tile Size"));
    auto* g = new QGridLayout(group);
    // Tile sizes stay text, both here and in size_, so that a fraction or an unfinished entry
    // reaches the calculator as typed.
    w.etilewd = Named(new QLineEdit(TextOf(size_.TileWidth)), "etilewd");
    w.etileht = Named(new QLineEdit(TextOf(size_.TileHeight)), "etileht");
    w.etilewd->setFixedWidth(60);
    w.etileht->setFixedWidth(60);
    w.cbtileinch = Named(new QComboBox, "cbtileinch");
    // Index 1 must remain mm, as ReadControls tests for it.
    w.cbtileinch->addItems({QStringLiteral("inch"), QStringLiteral("mm")});
    w.lbtwp = Named(Label(QString()), "lbtwp");
    w.lbthp = Named(Label(QString()), "lbthp");
    g->addWidget(Label(QStringLiteral("Width")), 0, 0);
    g->addWidget(w.etilewd, 0, 1);
    g->addWidget(w.lbtwp, 0, 2);
    g->addWidget(Label(QStringLiteral("Pixels")), 0, 3);
    // The unit box spans both rows because one unit applies to width and height.
    g->addWidget(w.cbtileinch, 0, 4, 2, 1);
    g->addWidget(Label(QStringLiteral("Height")), 1, 0);
    g->addWidget(w.etileht, 1, 1);
    g->addWidget(w.lbthp, 1, 2);
    g->addWidget(Label(QStringLiteral("Pixels")), 1, 3);
    w.lbcaspect = Named(Label(QStringLiteral("Tile Aspect Ratio = 0")), "lbcaspect");
    g->addWidget(w.lbcaspect, 2, 0, 1, 5);
    // Column 5 holds nothing and takes the spare width, which keeps the fields together on the
    // left.
    g->setColumnStretch(5, 1);
    // Normalised when the typing is done, as the other number fields are.
    QObject::connect(w.etilewd, &QLineEdit::editingFinished, &w, cells);
    QObject::connect(w.etileht, &QLineEdit::editingFinished, &w, cells);
    QObject::connect(w.cbtileinch, &QComboBox::currentIndexChanged, &w, cells);
    return group;
  }
  auto* group = new QGroupBox(QStringLiteral("Cell Size"));
  auto* g = new QGridLayout(group);
  g->setVerticalSpacing(2);
  w.ecw = TPatternTab::MakeSpin(group, "ecw", 1, 10000, 48);
  w.ech = TPatternTab::MakeSpin(group, "ech", 1, 10000, 36);
  w.lbcwi = Named(Label(QString()), "lbcwi");
  w.lbchi = Named(Label(QString()), "lbchi");
  w.lbcwm = Named(Label(QString()), "lbcwm");
  w.lbchm = Named(Label(QString()), "lbchm");
  g->addWidget(Label(QStringLiteral("Width")), 0, 0);
  g->addWidget(w.ecw, 0, 1);
  g->addWidget(Label(QStringLiteral("pixels")), 0, 2);
  g->addWidget(w.lbcwi, 0, 3);
  g->addWidget(w.lbcwm, 0, 4);
  g->addWidget(Label(QStringLiteral("Height")), 1, 0);
  g->addWidget(w.ech, 1, 1);
  g->addWidget(Label(QStringLiteral("pixels")), 1, 2);
  g->addWidget(w.lbchi, 1, 3);
  g->addWidget(w.lbchm, 1, 4);
  w.lbcaspect = Named(Label(QStringLiteral("Cell Aspect Ratio = 0")), "lbcaspect");
  g->addWidget(w.lbcaspect, 2, 0, 1, 5);
  QObject::connect(w.ecw, &QSpinBox::valueChanged, &w, cells);
  QObject::connect(w.ech, &QSpinBox::valueChanged, &w, cells);
  return group;
}

// Makes the counter label that ShowOutputs needs in the modes where BuildSizeTab does not create
// it.
QGroupBox* TSizeBinding::BuildCellCounter() {
  auto* counter = new QGroupBox(QStringLiteral("Cell Count Calculator"));
  auto* cl = new QVBoxLayout(counter);
  cl->setSpacing(2);
  w_.lbcellcount = Named(Label(QStringLiteral("Cell Count = 0")), "lbcellcount");
  cl->addWidget(w_.lbcellcount);
  cl->addWidget(GreenHint(QStringLiteral("Hint:  2000-4000 cells provide good quality for most common projects.")));
  return counter;
}

// Copies the controls into size_ without checking them; texts are taken raw, and numbers are
// parsed later in the recomputation. Values whose controls were not built keep what size_ already
// holds.
void TSizeBinding::ReadControls() {
  TModeWindow& w = w_;
  TSizeControls& c = size_;
  c.PaperIndex = w.cbpsi->currentIndex();
  c.CustomWidth = w.epwi->text().toStdString();
  c.CustomHeight = w.ephi->text().toStdString();
  // Any index other than 1 reads as inch, including the -1 of a box with no selection.
  c.CustomUnit = w.cbinchmm->currentIndex() == 1 ? TLengthUnit::Cm : TLengthUnit::Inch;
  c.PpiIndex = w.cbppi->currentIndex();
  // A combo box with no selection gives -1, which is raised to 0 so that the cast yields the first
  // fit mode.
  c.Fit = TFitMode(std::max(0, w.cbmainuse->currentIndex()));
  c.Portrait = w.RadioButton2->isChecked();
  if (w.rbsinglepage) {
    c.Multipage = w.RadioButton3->isChecked();
    c.PageWidthPixels = w.epgwdpx->value();
    c.PageHeightPixels = w.epghtpx->value();
  }
  if (w.ecw) {
    c.CellWidthPixels = w.ecw->value();
    c.CellHeightPixels = w.ech->value();
  }
  if (w.etilewd) {
    c.TileWidth = w.etilewd->text().toStdString();
    c.TileHeight = w.etileht->text().toStdString();
    c.TileUnit = w.cbtileinch->currentIndex() == 1 ? TTileUnit::Mm : TTileUnit::Inch;
  }
}

// Writes size_ into whichever controls this mode has. It also runs after a failed size step, so it
// must cope with figures that were not calculated.
void TSizeBinding::ShowOutputs() {
  TModeWindow& w = w_;
  const TSizeControls& c = size_;
  // The windows' fields take the texts the calculator settled on.
  const QSignalBlocker b1(w.epwi), b2(w.ephi);
  // Setting the text emits textChanged, which the two blockers hold back until this method
  // returns.
  w.epwi->setText(TextOf(c.CustomWidth));
  w.ephi->setText(TextOf(c.CustomHeight));
  for (QWidget* field : {static_cast<QWidget*>(w.epwi), static_cast<QWidget*>(w.ephi),
                         static_cast<QWidget*>(w.cbinchmm)})
    field->setEnabled(c.CustomFieldsEnabled);
  w.lbmosaicsize->setText(TextOf(c.MosaicSizeLabel));
  if (w.lbmosaicsize2) w.lbmosaicsize2->setText(TextOf(c.MosaicSizeLabel));
  // An empty text means there is no figure to show, and the label keeps its previous one, at first
  // "Each Page: 0 MB".
  if (w.lbpagesize && !c.PageSizeLabel.empty()) w.lbpagesize->setText(TextOf(c.PageSizeLabel));
  // The width text decides for all five labels: if it is empty, the page height, the cm figures
  // and the page count are left alone too.
  if (w.pgwdinch && !c.PageWidthInchLabel.empty()) {
    w.pgwdinch->setText(TextOf(c.PageWidthInchLabel));
    w.pghtinch->setText(TextOf(c.PageHeightInchLabel));
    w.pgwdcm->setText(TextOf(c.PageWidthCmLabel));
    w.pghtcm->setText(TextOf(c.PageHeightCmLabel));
    w.lbpagecount->setText(TextOf(c.PageCountLabel));
  }
  if (w.ecw) {
    w.lbcwi->setText(TextOf(c.CellWidthInchLabel));
    w.lbchi->setText(TextOf(c.CellHeightInchLabel));
    w.lbcwm->setText(TextOf(c.CellWidthCmLabel));
    w.lbchm->setText(TextOf(c.CellHeightCmLabel));
  }
  if (w.etilewd) {
    const QSignalBlocker b3(w.etilewd), b4(w.etileht);
    // The text is set only when it differs, because setText moves the cursor to the end and clears
    // the undo history of the field.
    if (w.etilewd->text() != TextOf(c.TileWidth)) w.etilewd->setText(TextOf(c.TileWidth));
    if (w.etileht->text() != TextOf(c.TileHeight)) w.etileht->setText(TextOf(c.TileHeight));
    w.lbtwp->setText(TextOf(c.TileWidthPixelsLabel));
    w.lbthp->setText(TextOf(c.TileHeightPixelsLabel));
  }
  w.lbcaspect->setText(TextOf(c.CellAspectLabel));
  w.lbcellcount->setText(TextOf(c.CellCountLabel));
}

// Runs the size calculation and draws the page preview into a bitmap as large as the preview
// label.
void TSizeBinding::RecomputeSizeStep() {
  ReadControls();
  TBitmap32 preview(w_.imgPGPV->width(), w_.imgPGPV->height());
  bool drawn = false;
  try {
    drawn = RecomputeSize(w_.WorkingProject(), size_, w_.MainImageSize(), w_.Pattern().ShapeChoice().Record,
                          &preview);
  } catch (const std::exception& e) {
    // After an exception the fields are refreshed from size_ before the message appears, and the
    // return leaves the old preview in place.
    ShowOutputs();
    w_.ReportError(e);
    return;
  }
  // A false result means nothing was drawn, so the earlier preview stays instead of being replaced
  // by a blank bitmap.
  if (drawn) w_.imgPGPV->setPixmap(PixmapOf(preview));
  ShowOutputs();
}

// Recalculates tiles or cells for the chosen shape, without touching the page preview.
void TSizeBinding::RecomputeCellStep() {
  ReadControls();
  const TZBPattern pattern = w_.Pattern().ShapeChoice().Record;
  if (w_.Mode() == TMosaicMode::Tile)
    RecomputeTiles(w_.WorkingProject(), size_, pattern);
  else
    RecomputeCells(w_.WorkingProject(), size_, pattern);
  ShowOutputs();
}

}  // namespace zb
