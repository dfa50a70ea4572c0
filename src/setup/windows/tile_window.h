// SPDX-License-Identifier: GPL-3.0-or-later
// The Tile mosaic plan window (Tftilemode): a mosaic of real tiles, sized
// in physical units, whose tiles keep their own colours.
#pragma once

#include "setup/windows/mode_window.h"

namespace zb {

class Tftilemode final : public TModeWindow {
  Q_OBJECT
 public:
  explicit Tftilemode(TZorbelShared& app, QWidget* parent = nullptr);

  TModeOptions GatherOptions() override;

};

}  // namespace zb
