// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's status bar `STbar`: four panels for the texts of the
// cell tools (each shortens its text in the middle when it is too narrow,
// the whole text in its tool tip) and the zoom at the right. The window's
// constructor builds it once; the window's status text members read and
// write its panels.
#pragma once

namespace zb {

class TForm1;

// The status bar with its panels `StatusPanel0`..`StatusPanel3` (200, 200
// and 150 pixels, the last one taking the rest) and `lbzoom`.
void BuildMainStatusBar(TForm1& window);

}  // namespace zb
