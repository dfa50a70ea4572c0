// SPDX-License-Identifier: GPL-3.0-or-later
// The Beginner mode window (Tfbeginner): a few choices, then "Create Photo
// Mosaic".
#pragma once

#include "setup/windows/mode_window.h"

namespace zb {

class Tfbeginner final : public TModeWindow {
  Q_OBJECT
 public:
  explicit Tfbeginner(TZorbelShared& app, QWidget* parent = nullptr);

  TModeOptions GatherOptions() override;

  QCheckBox* cbuseall;
  QRadioButton *rb1, *rb2, *rb3, *rb4;  // enhance presets
  QRadioButton *rb5, *rb6, *rb7, *rb8;  // alpha presets
};

}  // namespace zb
