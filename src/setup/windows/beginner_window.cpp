// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/windows/beginner_window.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QVBoxLayout>

#include "setup/windows/window_pictures.h"

namespace zb {

// Builds the Beginner window's tabs and turns its option controls into a TModeOptions record. The
// constructor adds the tabs through the Build functions of TModeWindow, places its own Options tab
// between the cell size and output tabs, and calls FinishBuilding last, when the controls exist.
// GatherOptions later reads those controls back, so the button pointers set here must stay valid
// for the life of the window.
Tfbeginner::Tfbeginner(TZorbelShared& app, QWidget* parent)
    : TModeWindow(app, TMosaicMode::Beginner, parent) {
  setObjectName(QStringLiteral("fbeginner"));
  setWindowTitle(QStringLiteral("Zorbel - Beginner Mode"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(447, 536);

  BuildMainImageTab("Main Image", QSize(415, 335));
  BuildPhotoTab("Cell Photos");
  BuildSizeTab("Mosaic Size");
  BuildCellTab("Cell Size");

  auto* options = new QWidget;
  options->setObjectName(QStringLiteral("TabOptions"));
  auto* v = new QVBoxLayout(options);
  auto* group = new QGroupBox(QStringLiteral("Beginner Options"));
  auto* g = new QVBoxLayout(group);
  cbuseall = new QCheckBox(QStringLiteral("Use All Photos"));
  cbuseall->setObjectName(QStringLiteral("cbuseall"));
  cbcropcell = new QCheckBox(QStringLiteral("Crop Cell Image"));
  cbcropcell->setObjectName(QStringLiteral("cbcropcell"));
  cbcropcell->setChecked(true);
  cbmonocell = new QCheckBox(QStringLiteral("Monochrome Cell Image"));
  cbmonocell->setObjectName(QStringLiteral("cbmonocell"));
  g->addWidget(cbuseall);
  g->addWidget(cbcropcell);
  g->addWidget(cbmonocell);
  g->addWidget(BuildBorderRow(group));
  g->addWidget(BuildRandomRow(group));
  v->addWidget(group);

  // Stores each new button through the address passed in, so the members are set as a side effect.
  // Numbering runs on from firstNumber: the second button of the alpha box is "rb6". The texts are
  // indexed unchecked and must have an entry for each button.
  auto presets = [](const char* title, const std::vector<std::string>& texts,
                    std::initializer_list<QRadioButton**> buttons, const char* firstName,
                    int firstNumber) {
    auto* box = new QGroupBox(QString::fromLatin1(title));
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(1);
    auto* exclusive = new QButtonGroup(box);
    int i = 0;
    for (QRadioButton** b : buttons) {
      *b = new QRadioButton(TextOf(texts[std::size_t(i)]));
      (*b)->setObjectName(QString::fromLatin1(firstName) + QString::number(firstNumber + i));
      exclusive->addButton(*b);
      layout->addWidget(*b);
      ++i;
    }
    return box;
  };
  auto* curves = new QHBoxLayout;
  curves->addWidget(presets("Cell Image Color Enhance", EnhancePresetTexts(), {&rb1, &rb2, &rb3, &rb4}, "rb", 1));
  curves->addWidget(presets("Main Image Alpha Blend", AlphaPresetTexts(), {&rb5, &rb6, &rb7, &rb8}, "rb", 5));
  // Third button of each box, so GatherOptions returns Enhance = 2 and Alpha = 2 until the user
  // picks another.
  rb3->setChecked(true);
  rb7->setChecked(true);
  v->addLayout(curves);
  v->addStretch(1);
  Tabs->addTab(options, QStringLiteral("Options"));

  BuildOutputTab("Output");
  FinishBuilding();
}

TModeOptions Tfbeginner::GatherOptions() {
  // Options without a control in this window keep their Beginner defaults.
  TModeOptions o = TModeOptions::Defaults(TMosaicMode::Beginner);
  o.MonoMain = cbmonomain->isChecked();
  o.MonoCells = cbmonocell->isChecked();
  o.CropCells = cbcropcell->isChecked();
  o.UseAll = cbuseall->isChecked();
  o.Border = ebs->value();
  o.BorderColor = BorderColor();
  o.Random = tbrandom->value();
  const QRadioButton* enhance[] = {rb1, rb2, rb3, rb4};
  const QRadioButton* alpha[] = {rb5, rb6, rb7, rb8};
  // A button's position is its preset index: rb6 checked gives Alpha = 1. The arrays must keep the
  // order used in the constructor, and kPresetCount must not exceed their four entries.
  for (int i = 0; i < kPresetCount; ++i) {
    if (enhance[i]->isChecked()) o.Enhance = i;
    if (alpha[i]->isChecked()) o.Alpha = i;
  }
  return o;
}

}  // namespace zb
