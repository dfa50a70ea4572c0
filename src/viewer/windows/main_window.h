// SPDX-License-Identifier: GPL-3.0-or-later
// The main window of zorbel: tool bar, menus, status bar and the mosaic view
// with its two scroll bars. It opens, saves and renders projects through the
// program-wide objects of the application, shows the mosaic canvas at a zoom
// (one screen pixel per canvas pixel at start), scrolls with the bars, the
// wheel and the keys, pans with the right mouse button and hands other clicks
// to the cell tool chosen in the tool bar. It remembers the recent projects
// and its own size and place in the user's settings.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QTimer>
#include <exception>
#include <filesystem>
#include <optional>

#include "gui/windows/export_commands.h"
#include "gui/windows/zorbel_shared.h"
#include "viewer/program_config.h"
#include "viewer/user_settings.h"
#include "viewer/view_state.h"

class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QScrollBar;
class QStatusBar;
class QToolButton;
class QWidget;

namespace zb {

class TMosaicView;
class TfMakeLibrary;

// The caption of the main window and the title of the program.
inline constexpr const char* kApplicationTitle = "Zorbel 8.0";

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(TZorbelShared& app, QWidget* parent = nullptr);
  ~TForm1() override;

  // Tool bar.
  QWidget* Panel1;
  QToolButton* SpeedButton1;  // "New"
  QToolButton* SpeedButton3;  // "Load"
  QToolButton* SpeedButton4;  // "Save"
  QToolButton* SpeedButton5;  // "Save .bmp"
  QToolButton* sboverview;    // "Overview"
  QToolButton* SpeedButton2;  // "Show Files"
  QToolButton* btseltile;     // "Cell Info"
  QToolButton* btfastcg;      // "Change "
  QToolButton* btcgtile;      // "Pick Cell"
  QToolButton* sbtool;        // "ToolBox"
  QToolButton* sbhelp;        // "Help Info"
  QToolButton* sbzoomin;      // "In": zoom in
  QToolButton* sbzoomout;     // "Out": zoom out
  QToolButton* sbzoomfit;     // "Fit"
  QToolButton* sbzoom100;     // "100 %"
  QButtonGroup* ToolGroup;

  // Work area.
  QWidget* panelback;
  QScrollBar* MMHScroll;
  QScrollBar* MMVScroll;
  QWidget* Workpanel;
  TMosaicView* dd1;

  // Status bar and its four panels.
  QStatusBar* STbar;
  QLabel* StatusPanels[4];
  QLabel* lbzoom;  // the zoom, right of the panels

  // Menus.
  QMenu* MosaicProjects1;
  QAction* NewProject1;
  QAction* OpenProject1;
  QMenu* RecentProjects1;  // the recent projects, newest first
  QAction* SaveProject1;
  QAction* SavePictureAs1;
  QAction* ExportWebMosaic1;  // "Export Web Mosaic…"
  QAction* Exit1;
  QMenu* Edit1;
  QAction* Undo1;
  QAction* Redo1;
  QMenu* View1;
  QAction* ZoomIn1;
  QAction* ZoomOut1;
  QAction* FitToWindow1;
  QAction* ActualSize1;
  QMenu* Tools1;
  QAction* Overview1;
  QAction* CellPicker1;
  QAction* ChangeCellFastMode1;
  QAction* ChangeCellNormalMode1;
  QAction* MakePhotoLibrary1;  // "Make Photo Library"
  QAction* ImagePreprocessTools1;
  QMenu* Help1;
  QAction* ZorbelHelp1;
  QAction* QNImageToolsHelp1;
  QAction* ZorbelHomePage1;
  QAction* ZorbelSupportForum1;
  QAction* About1;

  QTimer* interfacetimer;  // 100 ms: cell outlines

  // View state; ViewBuffer is the visible part of the canvas.
  TViewState View;
  QImage ViewBuffer;

  // Redraws the view from the mosaic canvas; updates a visible overview.
  // Scrolling, panning and resizing pass `canvasChanged` false: only the
  // view moved, so the overview keeps its scaled picture. The canvas areas
  // the cell tools drew again reach the reduced copies here.
  void RefreshView(bool canvasChanged = true);
  // The whole canvas was drawn anew (by a job): the reduced copies follow.
  void CanvasRedrawn();
  // Keeps the view origin inside the canvas (both rules).
  void ClampViewOrigin();
  // A job sized the canvas: the view starts at 100 % at its top-left corner
  // and the scroll bars range over it. The project is remembered among the
  // recent ones.
  void ResetScrollBars(int canvasWidth, int canvasHeight);
  // The scroll bars' ranges (the zoomed canvas beyond the view), steps (a
  // tenth and nine tenths of the view) and positions (the origin).
  void UpdateScrollBars();

  // Zoom: a new zoom about a surface point (the middle of the view when
  // none is given), and the four commands.
  void SetZoom(double zoom, std::optional<QPoint> anchor = std::nullopt);
  void ZoomIn();
  void ZoomOut();
  void FitToWindow();
  void ActualSize();
  // Puts canvas point (x, y) at the middle of the view (a click in the
  // overview).
  void ShowCanvasPoint(int x, int y);

  // Undo and redo of cell changes.
  void UndoCellChange();
  void RedoCellChange();
  // Enables Undo and Redo as the history allows.
  void UpdateEditCommands();

  // The recent projects: kept in `SettingsFile`, shown in RecentProjects1.
  TRecentProjects Recent;
  std::filesystem::path SettingsFile;
  void RememberProject(const std::filesystem::path& zb8);
  // Opens entry i; a project that is no longer there is taken off the list
  // with a message.
  void OpenRecentProject(int i);
  void FillRecentMenu();

  // Status bar panel 0..3: the whole text, shown shortened in the middle
  // when the panel is too narrow (the whole of it in the tool tip).
  void SetStatusText(int panel, const QString& text);
  QString StatusText(int panel) const;
  // Empties the four panels: their texts belong to the cells of a layout.
  void ClearStatusTexts();

  // Commands (main_window_commands.cpp).
  // "New": asks first, then shows the mode chooser.
  void NewProject();
  void ShowModeChooser();
  // "Load": the dialog in ProjectsRoot, version check, load, render request.
  void LoadProjectDialog();
  // "Open Project": the dialog in ProgramDir/projects, no version check.
  void OpenProjectDialog();
  // Opens `file` (a project.ZB8) as "Load" does after its dialog: with the
  // version check, a message box on failure, a render request on success.
  // Waits for a running job to end first. True when the project was opened
  // or will be once the job has ended.
  bool OpenProject(const std::filesystem::path& file, bool checkVersion);
  void SaveProjectAsked();
  void SaveProjectNow();
  void SavePicture();
  void ShowOverview();
  void ShowFiles();
  void OpenToolBox();
  void OpenHelp();
  void OpenToolHelp();
  void OpenHomePage();
  void OpenSupportForum();
  void ShowAbout();
  // "Make Photo Library": the window, made on first use and kept.
  void ShowMakeLibrary();
  TfMakeLibrary* MakeLibraryWindow() const { return makeLibrary_; }
  void SelectTool(TToolMode mode);

  // The cell tools, with surface coordinates.
  void HoverCell(int x, int y);
  void ShowCellInfo(int x, int y);
  void ChangeCellFast(int x, int y);
  void OpenCellPicker(int x, int y);
  // Puts the texts a cell tool reports into their status panels.
  void ShowStatusTexts(const TStatusTexts& texts);
  // With cell edits not saved yet: "Save changes to current project?" and
  // the save on Yes.
  void AskToSaveCellEdits();

  // Handlers of the buttons and menu items: each runs its command.
  void SpeedButton1Click() { NewProject(); }
  void SpeedButton3Click() { LoadProjectDialog(); }
  void SpeedButton4Click() { SaveProjectAsked(); }
  void SpeedButton5Click() { SavePicture(); }
  void sboverviewClick() { ShowOverview(); }
  void SpeedButton2Click() { ShowFiles(); }
  void sbtoolClick() { OpenToolBox(); }
  void sbhelpClick() { OpenHelp(); }
  void NewProject1Click() { NewProject(); }
  void OpenProject1Click() { OpenProjectDialog(); }
  void SaveProject1Click() { SaveProjectNow(); }
  void SavePictureAs1Click() { SavePicture(); }
  void ExportWebMosaic1Click() { ExportWebMosaicCommand(this, app_); }
  // Closing while a job runs asks whether to stop it; the window then
  // closes as soon as the job has stopped.
  void Exit1Click() { close(); }
  void Overview1Click() { ShowOverview(); }
  void CellPicker1Click() { SelectTool(TToolMode::CellInfo); }
  void ChangeCellFastMode1Click() { SelectTool(TToolMode::ChangeFast); }
  void ChangeCellNormalMode1Click() { SelectTool(TToolMode::PickCell); }
  void ImagePreprocessTools1Click() { OpenToolBox(); }
  void ZorbelHelp1Click() { OpenHelp(); }
  void QNImageToolsHelp1Click() { OpenToolHelp(); }
  void ZorbelHomePage1Click() { OpenHomePage(); }
  void ZorbelSupportForum1Click() { OpenSupportForum(); }
  void About1Click() { ShowAbout(); }

  // Handlers of the view.
  void interfacetimerTimer();
  void dd1MouseDown(Qt::MouseButton button, int x, int y);
  void dd1MouseMove(int x, int y);
  void dd1MouseUp(Qt::MouseButton button, int x, int y);
  // The wheel: vertical scrolling, horizontal with Shift, zoom about the
  // mouse with Ctrl; one step per notch.
  void dd1Wheel(QPoint angleDelta, Qt::KeyboardModifiers modifiers, int x, int y);
  void MMHScrollChange();
  void MMVScrollChange();
  void FormResize();
  void ToolButtonClick();

  TZorbelShared& App() { return app_; }
  const TInstallSettings& InstallSettings() const { return settings_; }

 protected:
  void showEvent(QShowEvent*) override;
  void closeEvent(QCloseEvent*) override;
  // Arrow keys scroll by a tenth of the view, page keys by nine tenths,
  // Home and End go to the start and the end.
  void keyPressEvent(QKeyEvent*) override;
  // A tool button that gets the keyboard focus passes it to the view.
  bool eventFilter(QObject* watched, QEvent* e) override;
  // A project.ZB8 or a project folder dropped on the window is opened once
  // the drop has returned; other files are not taken.
  void dragEnterEvent(QDragEnterEvent*) override;
  void dropEvent(QDropEvent*) override;

 private:
  // The tool bar and the menus are built by main_window_menus, the status
  // bar by main_window_status.
  void BuildWorkArea();
  bool OpenProjectNow(const std::filesystem::path& file, bool checkVersion);
  // Why the cell tools cannot act now (a job runs, or the last one ended
  // before the mosaic was drawn); empty when they can.
  QString CellToolsRefusal() const;
  // Tells why there is nothing to save while the mosaic was not drawn, and
  // returns true then.
  bool RefuseSave();
  TSize PanelSize() const;
  TSize CanvasSize() const;
  // The canvas point under a surface point, when the view shows canvas there.
  std::optional<TCanvasPoint> CanvasPointUnder(int x, int y) const;
  // Moves a window that belongs to the cell under surface point (x, y)
  // beside that cell.
  void PlaceBesideCell(QWidget& window, int x, int y);
  void RestoreWindowPlace();
  void SaveWindowPlace();
  // Runs `command`, showing the text of a failure as an "Error" message.
  template <typename F>
  void Guarded(F&& command);
  void ShowFailure(const std::exception& e);

  TZorbelShared& app_;
  TInstallSettings settings_;
  bool shownOnce_ = false;
  bool quitAfterJob_ = false;
  TfMakeLibrary* makeLibrary_ = nullptr;
  TBitmap32 viewPicture_;  // what ViewBuffer shows
  QPoint wheelRest_;       // wheel turns short of a notch
};

template <typename F>
void TForm1::Guarded(F&& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ShowFailure(e);
  }
}

}  // namespace zb
