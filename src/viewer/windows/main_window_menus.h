// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's tool bar and menu bar: every button and menu item with
// its caption, object name, picture, tip and shortcuts, connected to the
// window's handler of that command. The window's constructor calls them once;
// what they make is kept in the window's named members.
#pragma once

namespace zb {

class TForm1;

// The tool bar `Panel1`: the file, overview, cell tool, help and zoom
// buttons, and `ToolGroup`, in which one of the three cell tools is chosen
// (Cell Info at start).
void BuildMainToolBar(TForm1& window);

// The menu bar `MainMenu1`: Mosaic Projects (with the empty Recent Projects
// menu), Edit, View, Tools and Help.
void BuildMainMenus(TForm1& window);

}  // namespace zb
