// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/windows/photo_lists.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <set>

#include "gui/windows/zorbel_dialogs.h"
#include "gui/windows/zorbel_shared.h"
#include "imaging/image_files.h"
#include "library/library_roots.h"
#include "library/photo_info.h"
#include "setup/windows/mode_window.h"
#include "setup/windows/window_pictures.h"

namespace zb {

namespace fs = std::filesystem;

// Gathers the photos for a mosaic from two sources, ticked libraries and the user's own list, and
// keeps the total that SelectedPhotoCount returns. BuildTab has to run before the other methods,
// since they work on the controls it puts into the window. Changes to the own list pass through
// OwnPhotosChanged to Recount, and ticks reach Recount directly. Row i of the library list stands
// for entry i of liblisthide_, so the two have to be replaced together. A clicked library also
// becomes currentLib_, which PhotolistClick needs to find the file behind a row, and ShowInfo then
// fills the panel.
TPhotoLists::TPhotoLists(TModeWindow& window) : w_(window) {
  // Every library folder, or in the tile window only the tile libraries; the
  // program's first, then the user's.
  liblisthide_ = ListAllLibraries(w_.App().ProgramDir, w_.Mode() == TMosaicMode::Tile ? kTileLibraryType : -1);
}

// Creates the controls in the order they depend on each other and adds the finished tab to w.Tabs,
// which must exist by then. The mode changes captions and a few starting texts; the same controls
// are made in all modes.
QWidget* TPhotoLists::BuildTab(const char* caption) {
  TModeWindow& w = w_;
  const TMosaicMode mode = w.Mode();
  const bool tile = mode == TMosaicMode::Tile;
  auto* tab = Named(new QWidget, "TabCellPhotos");
  QVBoxLayout* v = Column(tab);
  w.lballphoto = Named(Label(tile ? QStringLiteral("Selected Tile Count = 0")
                                  : QStringLiteral("Selected Photo Count = 0")),
                       "lballphoto");
  QFont bold = w.lballphoto->font();
  bold.setBold(true);
  w.lballphoto->setFont(bold);
  w.lballphoto->setStyleSheet(QStringLiteral("color: red"));
  v->addWidget(w.lballphoto);

  auto* row = new QHBoxLayout;
  v->addLayout(row, 1);
  w.PhotoTabs = Named(new QTabWidget, "PhotoTabs");
  w.PhotoTabs->setElideMode(Qt::ElideNone);  // "Select My Photos" whole
  w.PhotoTabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 3px; }"));
  row->addWidget(w.PhotoTabs, 1);

  // Libraries.
  auto* libs = Named(new QWidget, "TabLibs");
  QVBoxLayout* lv = Column(libs, 2);
  lv->addWidget(Label(tile ? QStringLiteral("Avaible Tile Library") : QStringLiteral("Avaible Photo Library ")));
  w.liblist = Named(new QListWidget, "liblist");
  // The first fill ticks nothing. It needs liblist to exist, and runs before the signals are
  // connected.
  FillLibraryList({});
  lv->addWidget(w.liblist, 1);
  w.lblibitemcountTotal = Named(Label(tile ? QStringLiteral("Tile Count = 0") : QString()), "lblibitemcountTotal");
  w.lblibitemcount1 = Named(Label(tile ? QStringLiteral("Tiles in highlited library = 0")
                                  : mode == TMosaicMode::Intermediate
                                      ? QStringLiteral("Photos in highlited library = 0")
                                      : QString()),
                            "lblibitemcount1");
  if (mode == TMosaicMode::Intermediate) w.lblibitemcountTotal->setText(QStringLiteral("Photo Count = 0"));
  lv->addWidget(w.lblibitemcountTotal);
  lv->addWidget(w.lblibitemcount1);
  // The table has no rows until a library is clicked.
  w.Photolist = Named(new QTableWidget(0, 3), "Photolist");
  w.Photolist->setHorizontalHeaderLabels(
      {QStringLiteral("File Name"), QStringLiteral("Size"), QStringLiteral("Type")});
  w.Photolist->verticalHeader()->setVisible(false);
  w.Photolist->setEditTriggers(QAbstractItemView::NoEditTriggers);
  w.Photolist->setSelectionBehavior(QAbstractItemView::SelectRows);
  w.Photolist->verticalHeader()->setDefaultSectionSize(18);
  // The name takes the room left after the size and the type; a full path
  // too long for it keeps its end, the file's own name.
  w.Photolist->setWordWrap(false);
  w.Photolist->setTextElideMode(Qt::ElideLeft);
  w.Photolist->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  w.Photolist->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  w.Photolist->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  lv->addWidget(w.Photolist, 2);
  w.PhotoTabs->addTab(libs, tile ? QStringLiteral("Select Tile Libs") : QStringLiteral("Select Photo Libs"));

  // Own photos.
  auto* mine = Named(new QWidget, "TabMyPhotos");
  QVBoxLayout* mv = Column(mine, 2);
  auto* buttons = new QGridLayout;
  w.btaddfiles = Named(new QPushButton(QStringLiteral("Add Files")), "btaddfiles");
  w.btaddfolder = Named(new QPushButton(QStringLiteral("Add Folder")), "btaddfolder");
  w.btdelselected = Named(new QPushButton(QStringLiteral("Delete Selected")), "btdelselected");
  w.btclearall = Named(new QPushButton(QStringLiteral("Clear All")), "btclearall");
  w.btsavelist = Named(new QPushButton(tile ? QStringLiteral("Save Filelist") : QStringLiteral("Save FileList")),
                       "btsavelist");
  w.btloadlist = Named(new QPushButton(mode == TMosaicMode::Intermediate ? QStringLiteral("Load FileList")
                                                                         : QStringLiteral("Load Filelist")),
                       "btloadlist");
  const QList<QPushButton*> all = {w.btaddfiles, w.btaddfolder, w.btdelselected,
                                   w.btclearall, w.btsavelist,  w.btloadlist};
  // Fills two columns row by row: button 3, Clear All, goes to row 1, column 1.
  for (int i = 0; i < all.size(); ++i) buttons->addWidget(all[i], i / 2, i % 2);
  mv->addLayout(buttons);
  w.lbmyphotoct = Named(Label(tile ? QStringLiteral("Tile Sample Count = 0") : QStringLiteral("Photo Count = 0")),
                        "lbmyphotoct");
  mv->addWidget(w.lbmyphotoct);
  w.myphotolist = Named(new QListWidget, "myphotolist");
  // Lets several rows be marked at once, which Delete Selected then removes together.
  w.myphotolist->setSelectionMode(QAbstractItemView::ExtendedSelection);
  w.myphotolist->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mv->addWidget(w.myphotolist, 1);
  w.PhotoTabs->addTab(mine, tile ? QStringLiteral("Load My Tiles") : QStringLiteral("Select My Photos"));

  // The information panel.
  auto* panel = Named(new QWidget, "PhotoInfo");
  // As wide as the overview picture and a little room: the inner tabs
  // beside it need the rest of the Beginner window's 447 pixels.
  panel->setFixedWidth(206);
  QVBoxLayout* iv = Column(panel, 0);
  auto* names = new QGridLayout;
  names->setVerticalSpacing(1);
  w.limgname = Named(Label(QString()), "limgname");
  w.limgsize = Named(Label(QString()), "limgsize");
  w.limgaspect = Named(Label(QString()), "limgaspect");
  // Caption above value, so a long name or a note fits the panel's width;
  // two lines each, whatever they hold, so the panel below never moves.
  for (QLabel* value : {w.limgname, w.limgsize, w.limgaspect}) {
    value->setWordWrap(true);
    value->setMinimumWidth(200);
    // With a line spacing of 15 pixels this gives 32.
    value->setFixedHeight(2 * value->fontMetrics().lineSpacing() + 2);
    value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  names->addWidget(Label(QStringLiteral("Image Name ")), 0, 0);
  names->addWidget(w.limgname, 1, 0);
  names->addWidget(Label(QStringLiteral("Image Size (pixels)")), 2, 0);
  names->addWidget(w.limgsize, 3, 0);
  names->addWidget(Label(QStringLiteral("Aspect Ratio")), 4, 0);
  names->addWidget(w.limgaspect, 5, 0);
  iv->addLayout(names);
  w.cbmonocells = Named(new QCheckBox(QStringLiteral("Monochrome (Gray Scale )")), "cbmonocells");
  iv->addWidget(w.cbmonocells);
  w.cellpicov = Picture("cellpicov", 201, 201);
  w.cellpicov->setToolTip(QStringLiteral("overview"));
  w.cellpicov->setFrameShape(QFrame::Box);
  iv->addWidget(w.cellpicov);
  w.cbmorecolor = Named(new QCheckBox(QStringLiteral("Read More Color Data")), "cbmorecolor");
  iv->addWidget(w.cbmorecolor);
  w.cellpiclevel = Picture("cellpiclevel", 128, 48);
  auto* blocks = new QGridLayout;
  blocks->setSpacing(2);
  w.cinfo1 = Picture("cinfo1", 64, 64);
  w.cinfo4 = Picture("cinfo4", 64, 64);
  w.cinfo16 = Picture("cinfo16", 64, 64);
  w.cinfo64 = Picture("cinfo64", 64, 64);
  blocks->addWidget(w.cinfo1, 0, 0);
  blocks->addWidget(w.cinfo4, 0, 1);
  blocks->addWidget(w.cinfo16, 0, 2);
  blocks->addWidget(w.cinfo64, 1, 0);
  // The chart is wider than one 64 pixel block, so it spans the two columns beside the fourth
  // block.
  blocks->addWidget(w.cellpiclevel, 1, 1, 1, 2, Qt::AlignLeft | Qt::AlignTop);
  iv->addLayout(blocks);
  iv->addStretch(1);
  // These stay hidden until ShowInfo meets a photo whose information has MoreVisible set.
  for (QLabel* l : {w.cellpiclevel, w.cinfo1, w.cinfo4, w.cinfo16, w.cinfo64}) l->hide();
  row->addWidget(panel);

  QObject::connect(w.liblist, &QListWidget::itemClicked, &w, [this](QListWidgetItem* item) { liblistClick(item); });
  // itemChanged comes for a tick set by code as well as by the user, so code that fills the list
  // has to block its signals. Before the window is built the counts are left alone.
  QObject::connect(w.liblist, &QListWidget::itemChanged, &w, [this] {
    if (w_.Built()) Recount();
  });
  QObject::connect(w.Photolist, &QTableWidget::cellClicked, &w, [this] { PhotolistClick(); });
  QObject::connect(w.myphotolist, &QListWidget::itemClicked, &w, [this] { myphotolistClick(); });
  // clicked is sent for the user's click and not for setChecked, so code that sets the box does
  // not write to the project through this handler. The panel is not redrawn here; ShowInfo reads
  // the box when the next photo is clicked.
  QObject::connect(w.cbmonocells, &QCheckBox::clicked, &w,
                   [this](bool on) { w_.WorkingProject().MonochromeCells = on ? 1 : 0; });
  QObject::connect(w.btaddfiles, &QPushButton::clicked, &w, [this] { AddFilesClick(); });
  QObject::connect(w.btaddfolder, &QPushButton::clicked, &w, [this] { AddFolderClick(); });
  QObject::connect(w.btdelselected, &QPushButton::clicked, &w, [this] { DeleteSelectedClick(); });
  QObject::connect(w.btclearall, &QPushButton::clicked, &w, [this] { ClearAllClick(); });
  QObject::connect(w.btsavelist, &QPushButton::clicked, &w, [this] { SaveListClick(); });
  QObject::connect(w.btloadlist, &QPushButton::clicked, &w, [this] { LoadListClick(); });
  w.Tabs->addTab(tab, QString::fromLatin1(caption));
  return tab;
}

// Rebuilds the rows from liblisthide_ in its order, which keeps row and index equal. Ticks are
// matched by full path, so two libraries whose folders share a name are not mixed up, although the
// list shows the same text for both.
void TPhotoLists::FillLibraryList(const std::vector<std::string>& ticked) {
  const std::set<std::string> keep(ticked.begin(), ticked.end());
  // An item belongs to the list as soon as it is created, so setting its flags and tick would each
  // signal a change and recount a list that is only partly filled.
  const QSignalBlocker block(w_.liblist);
  w_.liblist->clear();
  for (const std::string& path : liblisthide_) {
    auto* item = new QListWidgetItem(TextOf(fs::path(path).filename()), w_.liblist);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(keep.count(path) ? Qt::Checked : Qt::Unchecked);
  }
}

void TPhotoLists::RefreshLibraries() {
  // The ticks have to be read before liblisthide_ is replaced, because CheckedLibraries turns row
  // numbers into paths through it. If A and C were ticked and the folders are now A, B and D, only
  // A is ticked afterwards.
  const std::vector<std::string> ticked = CheckedLibraries();
  liblisthide_ = ListAllLibraries(w_.App().ProgramDir, w_.Mode() == TMosaicMode::Tile ? kTileLibraryType : -1);
  FillLibraryList(ticked);
  // Only a selection can have changed its count; with none the labels keep
  // their texts (the first ones until the user chooses something).
  if (w_.Built() && (!ticked.empty() || w_.myphotolist->count() > 0)) Recount();
}

// Shows the photos of the clicked library. This is separate from ticking it: a click on the name
// lists the photos without adding the library to the selection.
void TPhotoLists::liblistClick(QListWidgetItem* item) {
  if (!item || w_.liblist->count() == 0) return;
  const fs::path folder = liblisthide_.at(std::size_t(w_.liblist->row(item)));
  // Kept beyond this call, since PhotolistClick resolves the names in the table against this
  // configuration.
  currentLib_ = ReadLibraryConfig(folder / "libcfg.cfg");
  try {
    const TPhotoGrid grid = LoadLibraryList(folder);
    // A list may declare far more rows than it writes; the empty ones after
    // the last written row are not shown.
    w_.Photolist->setRowCount(grid.ShownPhotoRows());
    // Grid rows count from 1 and table rows from 0, so with two shown rows, grid rows 1 and 2 land
    // in table rows 0 and 1. Cell takes the column first, setItem the row first. The table owns
    // the new items and deletes those they replace.
    for (int row = 1; row <= grid.ShownPhotoRows(); ++row)
      for (int col = 0; col < 3; ++col)
        w_.Photolist->setItem(row - 1, col, new QTableWidgetItem(TextOf(grid.Cell(col, row))));
    w_.lblibitemcount1->setText(TextOf(LibraryCountText(grid.PhotoCount())));
  } catch (const std::exception& e) {
    w_.ReportError(e);
  }
  // Runs after a failed load too, so the totals match the ticks in either case.
  Recount();
}

void TPhotoLists::PhotolistClick() {
  const int row = w_.Photolist->currentRow();
  // The name is in column 0, whichever column was clicked. With no current row, or no item in it,
  // the panel is left alone.
  const QTableWidgetItem* cell = row >= 0 ? w_.Photolist->item(row, 0) : nullptr;
  if (!cell) return;
  ShowInfo(ResolveEntry(cell->text().toStdString(), currentLib_), true);
}

// The rows of this list hold the file paths themselves, so unlike the library table no
// ResolveEntry is needed.
void TPhotoLists::myphotolistClick() {
  const QListWidgetItem* item = w_.myphotolist->currentItem();
  if (!item) return;
  // The tile window shows nothing for its own tiles.
  ShowInfo(item->text().toStdString(), w_.Mode() != TMosaicMode::Tile);
}

// Fills the panel for one photo, and does nothing at all when show is false. An existing file of
// an unknown type gets a note in place of its size; a readable one gets preview, texts and, when
// asked for, the colour charts.
void TPhotoLists::ShowInfo(const std::string& file, bool show) {
  if (!show) return;
  TModeWindow& w = w_;
  // With an error code a path that cannot be examined counts as no regular file; the other form of
  // the call would throw, and nothing here or in the click handlers catches that.
  std::error_code ec;
  if (fs::is_regular_file(file, ec) && DetectImageFileType(file) == iftOther) {
    // Not a picture the program reads (a GIF...): no old preview stays.
    w.cellpicov->clear();
    w.limgaspect->clear();
    for (QLabel* b : {w.cellpiclevel, w.cinfo1, w.cinfo4, w.cinfo16, w.cinfo64}) b->hide();
    w.limgsize->setText(QStringLiteral("Not used: this type of picture is not read"));
  } else if (fs::is_regular_file(file, ec)) {
    // The two boxes are read at this moment, so changing them takes effect with the next photo
    // clicked. The preview is requested for the label's own size.
    const TPhotoInfo info = ShowPhotoInfo(file, w.cbmonocells->isChecked(), w.cbmorecolor->isChecked(),
                                          w.cellpicov->width(), w.cellpicov->height());
    if (info.Preview) w.cellpicov->setPixmap(PixmapOf(*info.Preview));
    w.limgsize->setText(TextOf(info.SizeText));
    if (info.AspectText) w.limgaspect->setText(TextOf(*info.AspectText));
    QLabel* blocks[4] = {w.cinfo1, w.cinfo4, w.cinfo16, w.cinfo64};
    // The chart and block pictures are used only when MoreVisible is set. The visibility below is
    // set both ways, so charts of an earlier photo disappear when the next one has none.
    if (info.MoreVisible) {
      w.cellpiclevel->setPixmap(PixmapOf(info.LevelChart));
      for (int i = 0; i < 4; ++i) blocks[i]->setPixmap(PixmapOf(info.Blocks[std::size_t(i)]));
    }
    w.cellpiclevel->setVisible(info.MoreVisible);
    for (QLabel* b : blocks) b->setVisible(info.MoreVisible);
  }
  // Reached from each branch above, so the name changes even when the picture cannot be read. Only
  // the last part of the path is shown.
  w.limgname->setText(TextOf(fs::path(file).filename()));
}

// Returns the paths in list order, and a file listed twice comes back twice.
std::vector<std::string> TPhotoLists::OwnPhotos() const {
  std::vector<std::string> photos;
  for (int i = 0; i < w_.myphotolist->count(); ++i) photos.push_back(w_.myphotolist->item(i)->text().toStdString());
  return photos;
}

// The list shows folder names only, so the full path comes from liblisthide_ at the same row.
// Should the two ever differ in length, at() throws instead of reading past the end.
std::vector<std::string> TPhotoLists::CheckedLibraries() const {
  std::vector<std::string> checked;
  for (int i = 0; i < w_.liblist->count(); ++i)
    if (w_.liblist->item(i)->checkState() == Qt::Checked) checked.push_back(liblisthide_.at(std::size_t(i)));
  return checked;
}

// These are the names as displayed, which need not be unique; use CheckedLibraries where a folder
// has to be identified.
std::vector<std::string> TPhotoLists::CheckedLibraryNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < w_.liblist->count(); ++i)
    if (w_.liblist->item(i)->checkState() == Qt::Checked) names.push_back(w_.liblist->item(i)->text().toStdString());
  return names;
}

void TPhotoLists::AddFilesClick() {
  const QStringList files = w_.App().Dialogs->OpenFiles(&w_, QStringLiteral("Add Files"), QString(), PictureFilter());
  // The files go after those already listed, without a test for duplicates. An empty selection
  // adds nothing.
  w_.myphotolist->addItems(files);
  OwnPhotosChanged();
}

void TPhotoLists::AddFolderClick() {
  ZorbelDialogs& dialogs = *w_.App().Dialogs;
  const QString folder = dialogs.ChooseFolder(&w_, QStringLiteral("Add Folder"), QString());
  // Leaving here without a folder avoids the question about sub directories.
  if (folder.isEmpty()) return;
  const bool recursive = dialogs.AskYesNo(&w_, QStringLiteral("Do you want load pictures in sub directory?"),
                                          QStringLiteral("Choose"));
  std::vector<std::string> found;
  // The files are collected first and then appended to the list, so earlier entries stay.
  ScanFolder(PathOf(folder), found, recursive);
  for (const std::string& f : found) w_.myphotolist->addItem(TextOf(f));
  OwnPhotosChanged();
}

void TPhotoLists::DeleteSelectedClick() {
  // Deleting an item also takes it out of its list widget. selectedItems returns a separate list
  // of pointers, so the loop is not disturbed while the rows disappear.
  qDeleteAll(w_.myphotolist->selectedItems());
  OwnPhotosChanged();
}

void TPhotoLists::ClearAllClick() {
  w_.myphotolist->clear();
  OwnPhotosChanged();
}

// Writes the whole own list, whatever is marked in it. The button's text is passed on as the
// dialog's caption, so it follows the wording of the mode. Without a file name nothing is written,
// and a failed write is reported through the window.
void TPhotoLists::SaveListClick() {
  const QString file = w_.App().Dialogs->SaveFile(&w_, w_.btsavelist->text(), QString(), QString());
  if (file.isEmpty()) return;
  try {
    WritePhotoList(PathOf(file), OwnPhotos());
  } catch (const std::exception& e) {
    w_.ReportError(e);
  }
}

void TPhotoLists::LoadListClick() {
  const QString file = w_.App().Dialogs->OpenFile(&w_, w_.btloadlist->text(), QString(), QString());
  if (file.isEmpty()) return;
  try {
    // The file is read completely before the list is cleared, so a read that throws leaves the
    // present entries in place. A good read replaces them, unlike the two Add buttons, which
    // append.
    const std::vector<std::string> list = ReadPhotoList(PathOf(file));
    w_.myphotolist->clear();
    for (const std::string& f : list) w_.myphotolist->addItem(TextOf(f));
  } catch (const std::exception& e) {
    w_.ReportError(e);
  }
  OwnPhotosChanged();
}

// Has to follow each change to the own list, because adding or removing rows does not update the
// labels or the total by itself.
void TPhotoLists::OwnPhotosChanged() {
  QListWidget* list = w_.myphotolist;
  w_.lbmyphotoct->setText(TextOf(PhotoCountText(list->count())));
  int widest = 0;
  const QFontMetrics metrics(list->font());
  for (int i = 0; i < list->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(list->item(i)->text()));
  // The range is what does not fit, plus 5 pixels of room: a widest text of 500 in a view of 300
  // gives 0..205. A widest text of 200 would give -95, which is raised to 0, so there is nothing
  // to scroll.
  list->horizontalScrollBar()->setRange(0, std::max(0, widest + 5 - list->viewport()->width()));
  Recount();
}

// Works everything out anew from the ticks and the length of the own list instead of adding and
// subtracting, so it may be called at any time after BuildTab and as often as needed.
void TPhotoLists::Recount() {
  // The libraries go in as paths, the own photos merely as a number of rows, so duplicates in that
  // list count each time.
  const TSelectionCount count = CountSelection(CheckedLibraries(), std::size_t(w_.myphotolist->count()));
  w_.lblibitemcountTotal->setText(TextOf(PhotoCountText(count.LibraryPhotos)));
  w_.lballphoto->setText(TextOf(SelectedCountText(count.Total)));
  // A total of 0 shows red, and from 1 on the label is green.
  w_.lballphoto->setStyleSheet(count.Total <= 0 ? QStringLiteral("color: red") : QStringLiteral("color: green"));
  // Stored last, for callers of SelectedPhotoCount; they get the figure of the latest recount, not
  // a fresh one.
  selectedPhotoCount_ = count.Total;
}

}  // namespace zb
