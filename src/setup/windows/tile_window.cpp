// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/windows/tile_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace zb {

// Assembles the Tile window from the builders of TModeWindow and turns its controls into render
// options. The constructor builds the tabs one by one, adding the render tab itself from the
// repeat and difference groups. FinishBuilding comes last, when the controls of every tab are in
// place. GatherOptions later reads those controls on request.
Tftilemode::Tftilemode(TZorbelShared& app, QWidget* parent)
    : TModeWindow(app, TMosaicMode::Tile, parent) {
  setObjectName(QStringLiteral("ftilemode"));
  setWindowTitle(QStringLiteral("Tile Mosaic Construction ------- Control Panel"));
  resize(519, 633);

  BuildMainImageTab("Main Image", QSize(471, 407));
  BuildPhotoTab("Mosaic Tiles");
  BuildCellTab("Tile Size");
  BuildSizeTab("Mosaic Size");

  auto* tab = new QWidget;
  tab->setObjectName(QStringLiteral("TabRenderOption"));
  auto* v = new QVBoxLayout(tab);
  v->addWidget(BuildRepeatGroup("Tile Repeat Control Options", "Limit repeat time of each Tile", nullptr));
  v->addWidget(BuildDifferenceGroup(40, 50, 60));
  v->addStretch(1);
  Tabs->addTab(tab, QStringLiteral("Render Option"));

  BuildOutputTab("Output");
  FinishBuilding();
}

TModeOptions Tftilemode::GatherOptions() {
  // Starting from the Tile defaults gives a value to every option that has no control read below.
  TModeOptions o = TModeOptions::Defaults(TMosaicMode::Tile);
  o.MonoMain = cbmonomain->isChecked();
  o.Random = tbrandom->value();
  o.LimitRepeat = cblimitrepeat->isChecked();
  o.RepeatRadius = seCellRadius->value();
  o.MaxRepeat = ecellrepeattimeMax->value();
  o.MinRepeat = ecellrepeattimeMin->value();
  o.MaxShapeDiff = eshapediff->value();
  o.MaxColorDiff = EcolordiffAvg->value();
  o.MaxChannelDiff = EcolordiffSingle->value();
  return o;
}

}  // namespace zb
