// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/windows/main_window_menus.h"

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <utility>

#include "gui/windows/gui_support.h"
#include "gui/windows/toolbar_pictures.h"
#include "viewer/windows/main_window.h"

namespace zb {

namespace {

// Builds the main window's tool bar and menus and stores each button, menu and item in a member of
// the window, so other code can reach them later. Separator and ToolButton place their widgets at
// fixed coordinates on Panel1, which therefore has to exist first. A button click or a menu choice
// then runs a TForm1 member through a Qt connection; nothing is carried out here. Zooming has one
// handler for both ways in, while other commands have a click handler of their own for the button
// and for the menu item.
QFrame* Separator(QWidget* parent, int x) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(x, 10, 4, 53);
  return line;
}

QToolButton* ToolButton(TForm1& w, const char* name, const char* caption, int x, TToolbarPicture picture) {
  // No layout moves these buttons, so the caller's x has to leave room for the 57 pixels of the
  // one before: New at 8 ends at 65, where Load starts.
  auto* b = MakeNamed<QToolButton>(w.Panel1, name, x, 8, 57, 57);
  b->setText(QString::fromLatin1(caption));
  b->setIcon(ToolbarPicture(picture));
  b->setIconSize(QSize(32, 32));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);  // flat
  // The keys belong to the view: a click on a button leaves them there, and
  // a button that is given the focus all the same hands it on (the window's
  // eventFilter), so an arrow key never walks along the tools.
  b->setFocusPolicy(Qt::NoFocus);
  b->installEventFilter(&w);
  QFont small = b->font();
  small.setPixelSize(10);  // the longest caption fits the button
  b->setFont(small);
  return b;
}

}  // namespace

void BuildMainToolBar(TForm1& w) {
  // Made before any button or separator, as they take it as their parent and are deleted with it.
  w.Panel1 = new QWidget(&w);
  w.Panel1->setObjectName(QStringLiteral("Panel1"));
  w.Panel1->setFixedHeight(73);
  using P = TToolbarPicture;
  w.SpeedButton1 = ToolButton(w, "SpeedButton1", "New", 8, P::New);
  w.SpeedButton3 = ToolButton(w, "SpeedButton3", "Load", 65, P::Load);
  w.SpeedButton4 = ToolButton(w, "SpeedButton4", "Save", 122, P::Save);
  w.SpeedButton5 = ToolButton(w, "SpeedButton5", "Save .bmp", 179, P::SaveBitmap);
  // Each separator has 5 pixels free on both sides: the button at 179 ends at 236, the line covers
  // 241 to 245 and the next button starts at 250. Inserting a button means moving every x to its
  // right.
  Separator(w.Panel1, 241);
  w.sboverview = ToolButton(w, "sboverview", "Overview", 250, P::Overview);
  w.SpeedButton2 = ToolButton(w, "SpeedButton2", "Show Files", 307, P::ShowFiles);
  Separator(w.Panel1, 369);
  w.btseltile = ToolButton(w, "btseltile", "Cell Info", 378, P::CellInfo);
  w.btfastcg = ToolButton(w, "btfastcg", "Change ", 435, P::ChangeCell);
  w.btcgtile = ToolButton(w, "btcgtile", "Pick Cell", 492, P::PickCell);
  Separator(w.Panel1, 554);
  w.sbtool = ToolButton(w, "sbtool", "ToolBox", 563, P::ToolBox);
  w.sbhelp = ToolButton(w, "sbhelp", "Help Info", 620, P::Help);
  Separator(w.Panel1, 682);
  // The zoom buttons, narrower: the four fit the window's first width.
  w.sbzoomin = ToolButton(w, "sbzoomin", "In", 691, P::ZoomIn);
  w.sbzoomout = ToolButton(w, "sbzoomout", "Out", 735, P::ZoomOut);
  w.sbzoomfit = ToolButton(w, "sbzoomfit", "Fit", 779, P::ZoomFit);
  w.sbzoom100 = ToolButton(w, "sbzoom100", "100 %", 823, P::Zoom100);
  // In the same order as the buttons in the loop below, which pairs them by position. A button
  // added to one list needs its entry at the same place in the other.
  const char* tips[] = {"Zoom In (Ctrl + plus)", "Zoom Out (Ctrl + minus)", "Fit to Window (Ctrl + 0)",
                        "Actual Size (Ctrl + 1)"};
  int i = 0;
  for (QToolButton* b : {w.sbzoomin, w.sbzoomout, w.sbzoomfit, w.sbzoom100}) {
    // ToolButton made them 57 wide, but they stand only 44 apart (691, 735, 779, 823), so without
    // this they would overlap. It also has to come before the minimum width below, which is read
    // from the last button: 823 + 44 + 3 = 870.
    b->setFixedWidth(44);
    b->setToolTip(QString::fromLatin1(tips[i++]));
  }
  // The window is never narrower than its tool bar.
  w.Panel1->setMinimumWidth(w.sbzoom100->geometry().right() + 1 + 3);

  // Exclusive, so checking one cell tool unchecks the other two and a click on the checked one
  // leaves it checked.
  w.ToolGroup = new QButtonGroup(&w);
  w.ToolGroup->setExclusive(true);
  for (QToolButton* b : {w.btseltile, w.btfastcg, w.btcgtile}) {
    b->setCheckable(true);
    w.ToolGroup->addButton(b);
    QObject::connect(b, &QToolButton::clicked, &w, &TForm1::ToolButtonClick);
  }
  // setChecked does not emit clicked, so choosing the first tool here does not run ToolButtonClick
  // while the window is still being built.
  w.btseltile->setChecked(true);

  // The plain buttons, each with its handler; the three cell tools are left out because they were
  // connected above. The pointers are copied into the table, so it has to stay below the lines
  // that create the buttons.
  const std::pair<QToolButton*, void (TForm1::*)()> commands[] = {
      {w.SpeedButton1, &TForm1::SpeedButton1Click}, {w.SpeedButton3, &TForm1::SpeedButton3Click},
      {w.SpeedButton4, &TForm1::SpeedButton4Click}, {w.SpeedButton5, &TForm1::SpeedButton5Click},
      {w.sboverview, &TForm1::sboverviewClick},     {w.SpeedButton2, &TForm1::SpeedButton2Click},
      {w.sbtool, &TForm1::sbtoolClick},             {w.sbhelp, &TForm1::sbhelpClick},
      {w.sbzoomin, &TForm1::ZoomIn},                {w.sbzoomout, &TForm1::ZoomOut},
      {w.sbzoomfit, &TForm1::FitToWindow},          {w.sbzoom100, &TForm1::ActualSize}};
  for (const auto& [button, command] : commands) QObject::connect(button, &QToolButton::clicked, &w, command);
}

void BuildMainMenus(TForm1& w) {
  QMenuBar* bar = w.menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  // Every caption carries a mnemonic ("&" before its letter); the commands
  // used most have shortcuts too.
  auto item = [&w](QMenu* menu, const char* name, const char* text, void (TForm1::*slot)(),
                   QList<QKeySequence> keys = {}) {
    // The menu owns the action it adds. Latin-1 covers the captions passed in, but not characters
    // beyond it such as the ellipsis, which is why two captions are set again afterwards.
    QAction* a = menu->addAction(QString::fromLatin1(text));
    a->setObjectName(QString::fromLatin1(name));
    // An empty list leaves the item without a shortcut. With several sequences, each of them
    // triggers the item.
    a->setShortcuts(keys);
    QObject::connect(a, &QAction::triggered, &w, slot);
    return a;
  };
  auto menu = [bar](const char* name, const char* title) {
    QMenu* m = bar->addMenu(QString::fromLatin1(title));
    m->setObjectName(QString::fromLatin1(name));
    return m;
  };
  using K = QKeySequence;
  QMenu* projects = w.MosaicProjects1 = menu("MosaicProjects1", "&Mosaic Projects    ");
  // The mnemonic letters differ within each menu (here N, O, R, S, P, W and X); a new item needs a
  // letter that is still free in its menu, or the key no longer picks one item directly. K::New
  // stands for the platform's own key for the command.
  w.NewProject1 = item(projects, "NewProject1", "&New Project", &TForm1::NewProject1Click, {K::New});
  w.OpenProject1 = item(projects, "OpenProject1", "&Open Project", &TForm1::OpenProject1Click, {K::Open});
  w.RecentProjects1 = projects->addMenu(QStringLiteral("&Recent Projects"));
  w.RecentProjects1->setObjectName(QStringLiteral("RecentProjects1"));
  w.SaveProject1 = item(projects, "SaveProject1", "&Save Project", &TForm1::SaveProject1Click, {K::Save});
  projects->addSeparator();
  w.SavePictureAs1 = item(projects, "SavePictureAs1", "Save &Picture As", &TForm1::SavePictureAs1Click,
                          {K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
  w.ExportWebMosaic1 =
      item(projects, "ExportWebMosaic1", "Export &Web Mosaic", &TForm1::ExportWebMosaic1Click);
  w.ExportWebMosaic1->setText(QStringLiteral("Export &Web Mosaic\u2026"));  // with the ellipsis
  projects->addSeparator();
  w.Exit1 = item(projects, "Exit1", "E&xit", &TForm1::Exit1Click, {K(Qt::CTRL | Qt::Key_Q)});

  w.Edit1 = menu("Edit1", "&Edit");
  w.Undo1 = item(w.Edit1, "Undo1", "&Undo", &TForm1::UndoCellChange, {K::Undo});
  // Both usual redo keys are spelled out, so they work alike on every platform instead of
  // following the platform's standard key.
  w.Redo1 = item(w.Edit1, "Redo1", "&Redo", &TForm1::RedoCellChange,
                 {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)});
  // aboutToShow comes before the menu is drawn, so whatever the handler changes in the items is
  // already visible when it opens.
  QObject::connect(w.Edit1, &QMenu::aboutToShow, &w, &TForm1::UpdateEditCommands);

  w.View1 = menu("View1", "&View");
  // On many keyboards plus is the shifted equals key; the second sequence lets Ctrl with that key
  // zoom in without Shift.
  w.ZoomIn1 = item(w.View1, "ZoomIn1", "Zoom &In", &TForm1::ZoomIn,
                   {K(Qt::CTRL | Qt::Key_Plus), K(Qt::CTRL | Qt::Key_Equal)});
  w.ZoomOut1 = item(w.View1, "ZoomOut1", "Zoom &Out", &TForm1::ZoomOut, {K(Qt::CTRL | Qt::Key_Minus)});
  w.FitToWindow1 =
      item(w.View1, "FitToWindow1", "&Fit to Window", &TForm1::FitToWindow, {K(Qt::CTRL | Qt::Key_0)});
  w.ActualSize1 =
      item(w.View1, "ActualSize1", "&Actual Size (100 %)", &TForm1::ActualSize, {K(Qt::CTRL | Qt::Key_1)});

  QMenu* tools = w.Tools1 = menu("Tools1", "&Tools      ");
  w.Overview1 = item(tools, "Overview1", "O&verview", &TForm1::Overview1Click, {K(Qt::Key_F5)});
  w.CellPicker1 = item(tools, "CellPicker1", "&Cell Picker", &TForm1::CellPicker1Click, {K(Qt::Key_F2)});
  w.ChangeCellFastMode1 = item(tools, "ChangeCellFastMode1", "Change Cell - &Fast Mode",
                               &TForm1::ChangeCellFastMode1Click, {K(Qt::Key_F3)});
  w.ChangeCellNormalMode1 = item(tools, "ChangeCellNormalMode1", "Change Cell - &Normal Mode",
                                 &TForm1::ChangeCellNormalMode1Click, {K(Qt::Key_F4)});
  // Connected straight to the command, with no click handler between, unlike its neighbours.
  w.MakePhotoLibrary1 = item(tools, "MakePhotoLibrary1", "&Make Photo Library", &TForm1::ShowMakeLibrary);
  w.MakePhotoLibrary1->setText(QStringLiteral("&Make Photo Library\u2026"));  // it opens a window
  tools->addSeparator();
  w.ImagePreprocessTools1 = item(tools, "ImagePreprocessTools1", "&Image Preprocess Tools",
                                 &TForm1::ImagePreprocessTools1Click, {K(Qt::CTRL | Qt::Key_T)});

  QMenu* help = w.Help1 = menu("Help1", "&Help");
  w.ZorbelHelp1 = item(help, "ZorbelHelp1", "Zorbel &Help", &TForm1::ZorbelHelp1Click, {K(Qt::Key_F1)});
  w.QNImageToolsHelp1 = item(help, "QNImageToolsHelp1", "&QN Image Tools Help", &TForm1::QNImageToolsHelp1Click);
  help->addSeparator();
  w.ZorbelHomePage1 = item(help, "ZorbelHomePage1", "Zorbel Home &Page", &TForm1::ZorbelHomePage1Click);
  w.ZorbelSupportForum1 =
      item(help, "ZorbelSupportForum1", "Zorbel &Support Forum", &TForm1::ZorbelSupportForum1Click);
  help->addSeparator();
  w.About1 = item(help, "About1", "&About", &TForm1::About1Click);
}

}  // namespace zb
