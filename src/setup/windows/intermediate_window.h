// SPDX-License-Identifier: GPL-3.0-or-later
// The Intermediate mode window (Tfinter): the Beginner's road with the
// render parameters exposed, multipage output and the curves edited in the
// point editor.
#pragma once

#include "setup/windows/mode_window.h"

namespace zb {

class Tfinter final : public TModeWindow {
  Q_OBJECT
 public:
  explicit Tfinter(TZorbelShared& app, QWidget* parent = nullptr);

  TModeOptions GatherOptions() override;
  // Prepared once; prepared again only while there are no masks to choose.
  void ShowFromChooser() override;

  bool Prepared = false;

  QCheckBox *cbhf, *cbvf;
  QPushButton *Button1, *Button3;
};

}  // namespace zb
