// SPDX-License-Identifier: GPL-3.0-or-later
// zorbel's own pictures, drawn in code: the tool-bar buttons of the main
// window and the two pictures of the About window.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace zb {

enum class TToolbarPicture {
  New, Load, Save, SaveBitmap, Overview, ShowFiles, CellInfo, ChangeCell, PickCell, ToolBox, Help,
  ZoomIn, ZoomOut, ZoomFit, Zoom100
};

// A 32 x 32 picture for a tool-bar button.
QIcon ToolbarPicture(TToolbarPicture which);

// The product emblem (a mosaic of coloured cells forming a "Z") and a small
// mosaic scene, for the About window; `size` pixels square.
QPixmap ProductEmblem(int size);
QPixmap MosaicScene(int width, int height);

}  // namespace zb
