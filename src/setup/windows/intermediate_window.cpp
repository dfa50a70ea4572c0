// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/windows/intermediate_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "gui/windows/zorbel_shared.h"

namespace zb {

// Builds the Intermediate mode window from the base class's tab builders, adds a render option tab
// of its own, and turns the controls into a TModeOptions on request. The builders run in tab
// order: main image, photos, size, cells, render options, output. They fill the control pointers
// inherited from TModeControls, which GatherOptions reads without null checks, so it may be called
// only once the constructor has finished. The two curve buttons hand the window's own project to
// the shared application object, and GatherOptions later fetches the curve points from that same
// object.
Tfinter::Tfinter(TZorbelShared& app, QWidget* parent)
    : TModeWindow(app, TMosaicMode::Intermediate, parent) {
  setObjectName(QStringLiteral("finter"));
  setWindowTitle(QStringLiteral("Zorbel - Advanced Mode control panel"));
  resize(535, 647);

  BuildMainImageTab("Main Image", QSize(415, 335));
  BuildPhotoTab("Cell Photos");
  BuildSizeTab("Mosaic Size");
  BuildCellTab("Mosaic Cell ");

  auto* tab = new QWidget;
  tab->setObjectName(QStringLiteral("TabRenderOption"));
  auto* v = new QVBoxLayout(tab);
  v->setSpacing(1);
  v->setContentsMargins(4, 2, 4, 2);

  auto* cells = new QGroupBox(QStringLiteral("Cell Options :  Crop,Mirror,Border ..."));
  auto* cg = new QGridLayout(cells);
  cg->setVerticalSpacing(1);
  cg->setContentsMargins(8, 2, 8, 2);
  cbcropcell = new QCheckBox(QStringLiteral("Crop Cell Image"));
  cbcropcell->setObjectName(QStringLiteral("cbcropcell"));
  cbcropcell->setChecked(true);
  cbmonocell = new QCheckBox(QStringLiteral("Monochrome Cell Image"));
  cbmonocell->setObjectName(QStringLiteral("cbmonocell"));
  cbhf = new QCheckBox(QStringLiteral("Allow Horizontal Flip"));
  cbhf->setObjectName(QStringLiteral("cbhf"));
  cbvf = new QCheckBox(QStringLiteral("Allow Vertical Flip"));
  cbvf->setObjectName(QStringLiteral("cbvf"));
  cg->addWidget(cbcropcell, 0, 0);
  cg->addWidget(cbmonocell, 0, 1);
  cg->addWidget(cbhf, 1, 0);
  cg->addWidget(cbvf, 1, 1);
  cg->addWidget(BuildBorderRow(cells), 2, 0, 1, 2);
  v->addWidget(cells);

  // Tight rows, so the five groups fit the tab.
  const auto tight = [](QGroupBox* group) {
    // The cast is unchecked, so a group passed to this helper must already carry a QGridLayout.
    auto* g = static_cast<QGridLayout*>(group->layout());
    g->setVerticalSpacing(1);
    g->setContentsMargins(8, 2, 8, 2);
    return group;
  };
  v->addWidget(tight(BuildRepeatGroup("Cell Repeat Control Options",
                                      "Limit repeat time of each image file", "Min file repeat")));
  // The first values of the shape, average and highest difference limits, which GatherOptions
  // reads back as MaxShapeDiff, MaxColorDiff and MaxChannelDiff.
  v->addWidget(tight(BuildDifferenceGroup(30, 40, 50)));

  v->addWidget(BuildPageGroup(tab));

  auto* curves = new QGroupBox(QStringLiteral("Cell Image Enhance"));
  auto* eg = new QHBoxLayout(curves);
  eg->setContentsMargins(8, 2, 8, 2);
  Button1 = new QPushButton(QStringLiteral("Cell Image Color Enhance"));
  Button1->setObjectName(QStringLiteral("Button1"));
  Button3 = new QPushButton(QStringLiteral("Main Image Alpha Blend"));
  Button3->setObjectName(QStringLiteral("Button3"));
  eg->addWidget(Button1);
  eg->addWidget(Button3);
  v->addWidget(curves);
  v->addStretch(1);
  Tabs->addTab(tab, QStringLiteral("Render Option"));

  auto open = [this](TCurveKind kind) {
    App().OpenPointEditor(kind, &WorkingProject());
  };
  connect(Button1, &QPushButton::clicked, this, [open] { open(TCurveKind::Enhance); });
  connect(Button3, &QPushButton::clicked, this, [open] { open(TCurveKind::Alpha); });

  BuildOutputTab("Output");
  // Must stay last: it sets the flag that lets the base class's tab and colour level handlers act,
  // and they use controls made above.
  FinishBuilding();
}

void Tfinter::ShowFromChooser() {
  PrepareShow(!Prepared);
  // Tested after PrepareShow because that call fills the mask list; an empty list leaves the flag
  // false, so the next opening resets the folder and tries the masks again.
  if (cbmask->count() > 0) Prepared = true;
}

TModeOptions Tfinter::GatherOptions() {
  // Starting from the mode's defaults gives a value to any option that is not assigned below.
  TModeOptions o = TModeOptions::Defaults(TMosaicMode::Intermediate);
  o.MonoMain = cbmonomain->isChecked();
  o.MonoCells = cbmonocell->isChecked();
  o.CropCells = cbcropcell->isChecked();
  o.Border = ebs->value();
  o.BorderColor = BorderColor();
  o.Random = tbrandom->value();
  o.HFlip = cbhf->isChecked();
  o.VFlip = cbvf->isChecked();
  o.LimitRepeat = cblimitrepeat->isChecked();
  o.RepeatRadius = seCellRadius->value();
  o.MaxRepeat = ecellrepeattimeMax->value();
  o.MinRepeat = ecellrepeattimeMin->value();
  o.MaxShapeDiff = eshapediff->value();
  o.MaxColorDiff = EcolordiffAvg->value();
  o.MaxChannelDiff = EcolordiffSingle->value();
  // The curve points have no control in this window, so they are taken from the shared application
  // object as they stand at the time of the call.
  o.EnhancePoints = App().EnhancePoints;
  o.AlphaPoints = App().AlphaPoints;
  return o;
}

}  // namespace zb
