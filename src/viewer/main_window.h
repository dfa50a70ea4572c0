// The main window of zorbel: tool bar, menus, status bar and the mosaic view
// with its two scroll bars. It opens, saves and renders projects through the
// program-wide objects of the application, shows the mosaic canvas one screen
// pixel per canvas pixel, pans with the right mouse button and hands other
// clicks to the cell tool chosen in the tool bar.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QTimer>
#include <filesystem>

#include "gui/export_commands.h"
#include "gui/zorbel_shared.h"
#include "viewer/core/program_config.h"
#include "viewer/core/view_state.h"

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

  // Menus.
  QMenu* MosaicProjects1;
  QAction* NewProject1;
  QAction* OpenProject1;
  QAction* SaveProject1;
  QAction* SavePictureAs1;
  QAction* ExportWebMosaic1;  // "Export Web Mosaic…"
  QAction* Exit1;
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
  // view moved, so the overview keeps its scaled picture.
  void RefreshView(bool canvasChanged = true);
  // Keeps the view origin inside the canvas (both rules).
  void ClampViewOrigin();
  // A job sized the canvas: both scroll bars range over it at position 0.
  void ResetScrollBars(int canvasWidth, int canvasHeight);

  // Status bar panel 0..3.
  void SetStatusText(int panel, const QString& text);
  QString StatusText(int panel) const;

  // Commands.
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
  void MMHScrollChange();
  void MMVScrollChange();
  void FormResize();
  void ToolButtonClick();

  TZorbelShared& App() { return app_; }
  const TInstallSettings& InstallSettings() const { return settings_; }

 protected:
  void showEvent(QShowEvent*) override;
  void closeEvent(QCloseEvent*) override;

 private:
  void BuildToolBar();
  void BuildWorkArea();
  void BuildMenus();
  void BuildStatusBar();
  QToolButton* ToolButton(const char* name, const char* caption, int x, int picture);
  bool OpenProjectNow(const std::filesystem::path& file, bool checkVersion);
  TSize PanelSize() const;
  TSize CanvasSize() const;
  // Runs `command`, showing the text of a failure as an "Error" message.
  template <typename F>
  void Guarded(F&& command);

  TZorbelShared& app_;
  TInstallSettings settings_;
  bool shownOnce_ = false;
  TfMakeLibrary* makeLibrary_ = nullptr;
};

}  // namespace zb
