#include "setup/windows/tile_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace zb {

Tftilemode::Tftilemode(TZorbelApp& app, QWidget* parent)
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
  auto* repeat = new QGroupBox(QStringLiteral("Tile Repeat Control Options"));
  auto* rg = new QGridLayout(repeat);
  seCellRadius = MakeSpin(repeat, "seCellRadius", 0, 100, 1);
  cblimitrepeat = new QCheckBox(QStringLiteral("Limit repeat time of each Tile"));
  cblimitrepeat->setObjectName(QStringLiteral("cblimitrepeat"));
  ecellrepeattimeMax = MakeSpin(repeat, "ecellrepeattimeMax", 1, 1000000, 20);
  ecellrepeattimeMin = MakeSpin(repeat, "ecellrepeattimeMin", 0, 1000, 1);
  rg->addWidget(Caption("Minimum Cell Image Repeat Radius"), 0, 0);
  rg->addWidget(seCellRadius, 0, 1);
  rg->addWidget(cblimitrepeat, 1, 0, 1, 2);
  rg->addWidget(Caption("Max file repeat"), 2, 0);
  rg->addWidget(ecellrepeattimeMax, 2, 1);
  rg->addWidget(ecellrepeattimeMin, 3, 1);
  v->addWidget(repeat);

  auto* advanced = new QGroupBox(QStringLiteral("Advance Options"));
  auto* ag = new QGridLayout(advanced);
  eshapediff = MakeSpin(advanced, "eshapediff", 0, 255, 40);
  EcolordiffAvg = MakeSpin(advanced, "EcolordiffAvg", 0, 255, 50);
  EcolordiffSingle = MakeSpin(advanced, "EcolordiffSingle", 0, 255, 60);
  ag->addWidget(Caption("Max Shape Difference"), 0, 0);
  ag->addWidget(eshapediff, 0, 1);
  ag->addWidget(Caption("Max Color Difference - (RGB Average)"), 1, 0);
  ag->addWidget(EcolordiffAvg, 1, 1);
  ag->addWidget(Caption("Max Color Difference  (Highest Channel)"), 2, 0);
  ag->addWidget(EcolordiffSingle, 2, 1);
  ag->addWidget(BuildRandomRow(advanced), 3, 0, 1, 2);
  v->addWidget(advanced);
  v->addStretch(1);
  Tabs->addTab(tab, QStringLiteral("Render Option"));

  BuildOutputTab("Output");
  FinishBuilding();
}

TModeOptions Tftilemode::GatherOptions() {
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
