#include "setup/windows/mode_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <set>

#include "gui/zorbel_app.h"
#include "gui/zorbel_dialogs.h"
#include "imaging/image_files.h"
#include "imaging/pixel_ops.h"
#include "imaging/resample.h"
#include "library/library_roots.h"
#include "library/photo_info.h"
#include "model/project_files.h"
#include "setup/windows/window_pictures.h"

namespace zb {

namespace fs = std::filesystem;

namespace {

const QString kPictureFilter = QStringLiteral(
    "All (*.dib *.jpg *.jpeg *.bmp);;Device Independent Bitmap (*.dib);;JPEG Image File "
    "(*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* Label(const QString& text, QWidget* parent = nullptr) { return new QLabel(text, parent); }

QLabel* Picture(const char* name, int w, int h) {
  auto* label = Named(new QLabel, name);
  label->setFixedSize(w, h);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QLabel* GreenHint(const QString& text) {
  QLabel* label = Label(text);
  label->setStyleSheet(QStringLiteral("color: green"));
  label->setWordWrap(true);
  return label;
}

QPixmap Swatch(TColor color, QSize size) {
  QPixmap pixmap(size);
  pixmap.fill(QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)));
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
  return pixmap;
}

// A picture file fitted into a square of `side` pixels; nothing when the
// file is missing or damaged.
QPixmap FittedFile(const fs::path& file, int side) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return QPixmap();
  try {
    TBitmap32 picture;
    LoadImageFile32(picture, file);
    if (picture.Empty()) return QPixmap();
    TBitmap32 fitted;
    FitIntoRect(picture, fitted, TRect{0, 0, side, side});
    return PixmapOf(fitted);
  } catch (const std::exception&) {
    return QPixmap();
  }
}

QVBoxLayout* Column(QWidget* owner, int margin = 4) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(3);
  return layout;
}

}  // namespace

TModeWindow::TModeWindow(TZorbelApp& app, TMosaicMode mode, QWidget* parent)
    : QWidget(parent, Qt::Window), app_(app), mode_(mode), size_(TSizeControls::Defaults(mode)) {
  Tabs = Named(new QTabWidget(this), "PageControl1");
  Tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(Tabs);

  // The library lists: every library folder, or in the tile window only the
  // tile libraries; the program's first, then the user's. Filled once, and
  // again when a library has been made since (RefreshLibraries).
  liblisthide_ = ListAllLibraries(app_.ProgramDir, mode == TMosaicMode::Tile ? kTileLibraryType : -1);
  libraryVersion_ = app_.LibraryListVersion;
  connect(Tabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (built_ && Tabs->widget(index) && Tabs->widget(index)->objectName() == "TabOutput")
      ShowBrief();
  });
}

void TModeWindow::FinishBuilding() { built_ = true; }

// ---------------------------------------------------------------- building

QWidget* TModeWindow::BuildMainImageTab(const char* caption, QSize preview) {
  auto* tab = Named(new QWidget, "TabMainImage");
  QVBoxLayout* v = Column(tab);

  auto* info = new QGroupBox(QStringLiteral("Main Image Info "));
  auto* grid = new QGridLayout(info);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(2);
  lbmainfilename = Named(Label(QStringLiteral("unknown")), "lbmainfilename");
  lbmainsize = Named(Label(QStringLiteral("unknown")), "lbmainsize");
  lbaspect1 = Named(Label(QStringLiteral("unknown")), "lbaspect1");
  grid->addWidget(Label(QStringLiteral("Image Filename")), 0, 0);
  grid->addWidget(lbmainfilename, 0, 1);
  grid->addWidget(Label(QStringLiteral("Image Size (pixels)")), 1, 0);
  grid->addWidget(lbmainsize, 1, 1);
  grid->addWidget(Label(QStringLiteral("Aspect Ratio")), 2, 0);
  grid->addWidget(lbaspect1, 2, 1);
  cbmonomain = Named(new QCheckBox(QStringLiteral("Monochrome")), "cbmonomain");
  grid->addWidget(cbmonomain, 3, 0);
  auto* level = new QVBoxLayout;
  level->addWidget(Label(QStringLiteral("Color Level")));
  Image1 = Picture("Image1", 96, 48);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  level->addWidget(Image1);
  grid->addLayout(level, 0, 2, 3, 1);
  auto* radios = new QHBoxLayout;
  btslrgb = Named(new QRadioButton(QStringLiteral("RGB")), "btslrgb");
  btslr = Named(new QRadioButton(QStringLiteral("R")), "btslr");
  btslg = Named(new QRadioButton(QStringLiteral("G")), "btslg");
  btslb = Named(new QRadioButton(QStringLiteral("B")), "btslb");
  btslrgb->setChecked(true);
  for (QRadioButton* r : {btslrgb, btslr, btslg, btslb}) {
    radios->addWidget(r);
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on && built_) DrawColorLevel();
    });
  }
  grid->addLayout(radios, 3, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  v->addWidget(info);

  auto* panel = Named(new QGroupBox(QStringLiteral("Doble Click to Load Main Image")), "Panel1");
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(2, 2, 2, 2);
  f2img1 = Named(new TClickPicture, "f2img1");
  f2img1->setFixedSize(preview);
  f2img1->setAlignment(Qt::AlignCenter);
  pl->addWidget(f2img1, 0, Qt::AlignCenter);
  v->addWidget(panel, 1);
  btloadmain = Named(new QPushButton(QStringLiteral("Load Main Image")), "btloadmain");
  v->addWidget(btloadmain, 0, Qt::AlignHCenter);

  connect(btloadmain, &QPushButton::clicked, this, &TModeWindow::LoadMainImageClick);
  connect(f2img1, &TClickPicture::DoubleClicked, this, &TModeWindow::LoadMainImageClick);
  connect(cbmonomain, &QCheckBox::clicked, this, [this] {
    if (project_.MainImageLoaded) ShowMainImage();
  });
  Tabs->addTab(tab, QString::fromLatin1(caption));
  return tab;
}

QWidget* TModeWindow::BuildPhotoTab(const char* caption) {
  const bool tile = mode_ == TMosaicMode::Tile;
  auto* tab = Named(new QWidget, "TabCellPhotos");
  QVBoxLayout* v = Column(tab);
  lballphoto = Named(Label(tile ? QStringLiteral("Selected Tile Count = 0")
                                : QStringLiteral("Selected Photo Count = 0")),
                     "lballphoto");
  QFont bold = lballphoto->font();
  bold.setBold(true);
  lballphoto->setFont(bold);
  lballphoto->setStyleSheet(QStringLiteral("color: red"));
  v->addWidget(lballphoto);

  auto* row = new QHBoxLayout;
  v->addLayout(row, 1);
  PhotoTabs = Named(new QTabWidget, "PhotoTabs");
  row->addWidget(PhotoTabs, 1);

  // Libraries.
  auto* libs = Named(new QWidget, "TabLibs");
  QVBoxLayout* lv = Column(libs, 2);
  lv->addWidget(Label(tile ? QStringLiteral("Avaible Tile Library")
                           : QStringLiteral("Avaible Photo Library ")));
  liblist = Named(new QListWidget, "liblist");
  for (const std::string& path : liblisthide_) {
    auto* item = new QListWidgetItem(TextOf(fs::path(path).filename()), liblist);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  lv->addWidget(liblist, 1);
  lblibitemcountTotal = Named(Label(tile ? QStringLiteral("Tile Count = 0") : QString()),
                              "lblibitemcountTotal");
  lblibitemcount1 = Named(Label(tile ? QStringLiteral("Tiles in highlited library = 0")
                                     : mode_ == TMosaicMode::Intermediate
                                           ? QStringLiteral("Photos in highlited library = 0")
                                           : QString()),
                          "lblibitemcount1");
  if (mode_ == TMosaicMode::Intermediate) lblibitemcountTotal->setText(QStringLiteral("Photo Count = 0"));
  lv->addWidget(lblibitemcountTotal);
  lv->addWidget(lblibitemcount1);
  Photolist = Named(new QTableWidget(0, 3), "Photolist");
  Photolist->setHorizontalHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Size"),
                                        QStringLiteral("Type")});
  Photolist->verticalHeader()->setVisible(false);
  Photolist->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Photolist->setSelectionBehavior(QAbstractItemView::SelectRows);
  Photolist->verticalHeader()->setDefaultSectionSize(18);
  lv->addWidget(Photolist, 2);
  PhotoTabs->addTab(libs, tile ? QStringLiteral("Select Tile Libs") : QStringLiteral("Select Photo Libs"));

  // Own photos.
  auto* mine = Named(new QWidget, "TabMyPhotos");
  QVBoxLayout* mv = Column(mine, 2);
  auto* buttons = new QGridLayout;
  btaddfiles = Named(new QPushButton(QStringLiteral("Add Files")), "btaddfiles");
  btaddfolder = Named(new QPushButton(QStringLiteral("Add Folder")), "btaddfolder");
  btdelselected = Named(new QPushButton(QStringLiteral("Delete Selected")), "btdelselected");
  btclearall = Named(new QPushButton(QStringLiteral("Clear All")), "btclearall");
  btsavelist = Named(new QPushButton(mode_ == TMosaicMode::Beginner ? QStringLiteral("Save FileList")
                                                                    : QStringLiteral("Save Filelist")),
                     "btsavelist");
  btloadlist = Named(new QPushButton(mode_ == TMosaicMode::Intermediate
                                         ? QStringLiteral("Load FileList")
                                         : QStringLiteral("Load Filelist")),
                     "btloadlist");
  const QList<QPushButton*> all = {btaddfiles, btaddfolder, btdelselected,
                                   btclearall, btsavelist,  btloadlist};
  for (int i = 0; i < all.size(); ++i) buttons->addWidget(all[i], i / 2, i % 2);
  mv->addLayout(buttons);
  lbmyphotoct = Named(Label(tile ? QStringLiteral("Tile Sample Count = 0")
                                 : QStringLiteral("Photo Count = 0")),
                      "lbmyphotoct");
  mv->addWidget(lbmyphotoct);
  myphotolist = Named(new QListWidget, "myphotolist");
  myphotolist->setSelectionMode(QAbstractItemView::ExtendedSelection);
  myphotolist->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mv->addWidget(myphotolist, 1);
  PhotoTabs->addTab(mine, tile ? QStringLiteral("Load My Tiles") : QStringLiteral("Select My Photos"));

  // The information panel.
  auto* panel = Named(new QWidget, "PhotoInfo");
  panel->setFixedWidth(212);
  QVBoxLayout* iv = Column(panel, 0);
  auto* names = new QGridLayout;
  names->setVerticalSpacing(1);
  limgname = Named(Label(QString()), "limgname");
  limgsize = Named(Label(QString()), "limgsize");
  limgaspect = Named(Label(QString()), "limgaspect");
  names->addWidget(Label(QStringLiteral("Image Name ")), 0, 0);
  names->addWidget(limgname, 0, 1);
  names->addWidget(Label(QStringLiteral("Image Size (pixels)")), 1, 0);
  names->addWidget(limgsize, 1, 1);
  names->addWidget(Label(QStringLiteral("Aspect Ratio")), 2, 0);
  names->addWidget(limgaspect, 2, 1);
  iv->addLayout(names);
  cbmonocells = Named(new QCheckBox(QStringLiteral("Monochrome (Gray Scale )")), "cbmonocells");
  iv->addWidget(cbmonocells);
  cellpicov = Picture("cellpicov", 201, 201);
  cellpicov->setToolTip(QStringLiteral("overview"));
  cellpicov->setFrameShape(QFrame::Box);
  iv->addWidget(cellpicov);
  cbmorecolor = Named(new QCheckBox(QStringLiteral("Read More Color Data")), "cbmorecolor");
  iv->addWidget(cbmorecolor);
  cellpiclevel = Picture("cellpiclevel", 128, 48);
  auto* blocks = new QGridLayout;
  blocks->setSpacing(2);
  cinfo1 = Picture("cinfo1", 64, 64);
  cinfo4 = Picture("cinfo4", 64, 64);
  cinfo16 = Picture("cinfo16", 64, 64);
  cinfo64 = Picture("cinfo64", 64, 64);
  blocks->addWidget(cinfo1, 0, 0);
  blocks->addWidget(cinfo4, 0, 1);
  blocks->addWidget(cinfo16, 0, 2);
  blocks->addWidget(cinfo64, 1, 0);
  blocks->addWidget(cellpiclevel, 1, 1, 1, 2, Qt::AlignLeft | Qt::AlignTop);
  iv->addLayout(blocks);
  iv->addStretch(1);
  for (QLabel* l : {cellpiclevel, cinfo1, cinfo4, cinfo16, cinfo64}) l->hide();
  row->addWidget(panel);

  connect(liblist, &QListWidget::itemClicked, this, &TModeWindow::liblistClick);
  connect(liblist, &QListWidget::itemChanged, this, [this] {
    if (built_) Recount();
  });
  connect(Photolist, &QTableWidget::cellClicked, this, &TModeWindow::PhotolistClick);
  connect(myphotolist, &QListWidget::itemClicked, this, &TModeWindow::myphotolistClick);
  connect(cbmonocells, &QCheckBox::clicked, this,
          [this](bool on) { project_.MonochromeCells = on ? 1 : 0; });
  connect(btaddfiles, &QPushButton::clicked, this, &TModeWindow::AddFilesClick);
  connect(btaddfolder, &QPushButton::clicked, this, &TModeWindow::AddFolderClick);
  connect(btdelselected, &QPushButton::clicked, this, &TModeWindow::DeleteSelectedClick);
  connect(btclearall, &QPushButton::clicked, this, &TModeWindow::ClearAllClick);
  connect(btsavelist, &QPushButton::clicked, this, &TModeWindow::SaveListClick);
  connect(btloadlist, &QPushButton::clicked, this, &TModeWindow::LoadListClick);
  Tabs->addTab(tab, QString::fromLatin1(caption));
  return tab;
}

QWidget* TModeWindow::BuildSizeTab(const char* caption) {
  const bool tile = mode_ == TMosaicMode::Tile;
  auto* tab = Named(new QWidget, "TabMosaicSize");
  QVBoxLayout* v = Column(tab);
  auto* group = new QGroupBox(tile ? QStringLiteral("Final Mosaic Product SIze")
                                   : QStringLiteral("Final Photo Mosaic SIze"));
  auto* g = new QGridLayout(group);
  g->setVerticalSpacing(3);
  int r = 0;

  cbpsi = Named(new QComboBox, "cbpsi");
  for (const TPaperEntry& e : PaperList(mode_)) cbpsi->addItem(TextOf(e.Text));
  cbpsi->setCurrentIndex(size_.PaperIndex);
  cbppi = Named(new QComboBox, "cbppi");
  for (const TPpiEntry& e : PpiList()) cbppi->addItem(TextOf(e.Text));
  cbppi->setCurrentIndex(size_.PpiIndex);
  if (tile) {
    cbpsi->hide();
    cbppi->hide();
    g->addWidget(Label(QStringLiteral("Set the Mosaic Wall Size")), r++, 0, 1, 4);
  } else {
    g->addWidget(Label(QStringLiteral("Select Paper Size")), r++, 0, 1, 4);
    g->addWidget(cbpsi, r++, 0, 1, 4);
  }
  epwi = Named(new QLineEdit(TextOf(size_.CustomWidth)), "epwi");
  ephi = Named(new QLineEdit(TextOf(size_.CustomHeight)), "ephi");
  epwi->setFixedWidth(50);
  ephi->setFixedWidth(50);
  cbinchmm = Named(new QComboBox, "cbinchmm");
  cbinchmm->addItems({QStringLiteral("inch"), QStringLiteral("cm")});
  auto* custom = new QHBoxLayout;
  custom->addWidget(epwi);
  custom->addWidget(Label(QStringLiteral("X")));
  custom->addWidget(ephi);
  custom->addWidget(cbinchmm);
  custom->addWidget(Label(tile ? QStringLiteral("(Max 100 inches (250 cm))")
                               : mode_ == TMosaicMode::Intermediate
                                     ? QStringLiteral("(Max 68 inches)")
                                     : QStringLiteral("(Max 40 inches)")));
  custom->addStretch(1);
  g->addLayout(custom, r++, 0, 1, 4);
  if (!tile) {
    g->addWidget(Label(mode_ == TMosaicMode::Intermediate
                           ? QStringLiteral("Select PPI (Pixels Per Inch)")
                           : QStringLiteral("Select Resolution (PPI: Pixels Per Inch)")),
                 r++, 0, 1, 4);
    g->addWidget(cbppi, r++, 0, 1, 4);
  }
  cbmainuse = Named(new QComboBox, "cbmainuse");
  for (const std::string& t : FitModeTexts()) cbmainuse->addItem(TextOf(t));
  g->addWidget(Label(QStringLiteral("How to use Mainimage")), r, 0, 1, 2);
  g->addWidget(Label(QStringLiteral("Paper Layout")), r++, 2, 1, 2);
  g->addWidget(cbmainuse, r, 0, 1, 2);
  rblandscape = Named(new QRadioButton(QStringLiteral("Landscape")), "rblandscape");
  RadioButton2 = Named(new QRadioButton(QStringLiteral("Portrait")), "RadioButton2");
  rblandscape->setChecked(true);
  g->addWidget(rblandscape, r, 2);
  g->addWidget(RadioButton2, r++, 3);
  lbmosaicsize = Named(Label(QString()), "lbmosaicsize");
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(Label(QStringLiteral("The final size in pixels : ")));
  sizeRow->addWidget(lbmosaicsize, 1);
  g->addLayout(sizeRow, r++, 0, 1, 4);
  v->addWidget(group);

  auto* pv = new QGroupBox(QStringLiteral("Page Preview"));
  auto* pvl = new QVBoxLayout(pv);
  pvl->setContentsMargins(2, 2, 2, 2);
  const TSize previewSize = PreviewSize(mode_);
  imgPGPV = Picture("imgPGPV", previewSize.Width, previewSize.Height);
  pvl->addWidget(imgPGPV, 0, Qt::AlignCenter);
  v->addWidget(pv);

  if (tile) {
    auto* counter = new QGroupBox(QStringLiteral("Tile Count Calculator"));
    auto* cl = new QVBoxLayout(counter);
    lbcellcount = Named(Label(QStringLiteral("Tile Count = 0")), "lbcellcount");
    cl->addWidget(lbcellcount);
    v->addWidget(counter);
    // The page group is hidden in this window; its fields stay at their
    // defaults so the page figures can be computed.
    BuildPageGroup(tab)->hide();
  }
  v->addStretch(1);

  auto size = [this] {
    if (built_) cbpsiChange();
  };
  connect(cbpsi, &QComboBox::currentIndexChanged, this, size);
  connect(cbppi, &QComboBox::currentIndexChanged, this, size);
  connect(cbmainuse, &QComboBox::currentIndexChanged, this, size);
  connect(cbinchmm, &QComboBox::currentIndexChanged, this, size);
  connect(rblandscape, &QRadioButton::toggled, this, [size](bool on) {
    if (on) size();
  });
  connect(RadioButton2, &QRadioButton::toggled, this, [size](bool on) {
    if (on) size();
  });
  connect(epwi, &QLineEdit::editingFinished, this, size);
  connect(ephi, &QLineEdit::editingFinished, this, size);
  Tabs->addTab(tab, QString::fromLatin1(caption));
  return tab;
}

QGroupBox* TModeWindow::BuildPageGroup(QWidget* parent) {
  auto* group = Named(new QGroupBox(QStringLiteral("MultiPage Output"), parent), "gbmultipage");
  auto* g = new QGridLayout(group);
  g->setVerticalSpacing(1);
  g->setContentsMargins(8, 2, 8, 2);
  rbsinglepage = Named(new QRadioButton(QStringLiteral("Single Page Output")), "rbsinglepage");
  RadioButton3 = Named(new QRadioButton(QStringLiteral("Multipage Output")), "RadioButton3");
  rbsinglepage->setChecked(true);
  g->addWidget(rbsinglepage, 0, 0, 1, 2);
  g->addWidget(RadioButton3, 0, 2, 1, 2);
  epgwdpx = MakeSpin(group, "epgwdpx", 1, 65535, 1024);
  epghtpx = MakeSpin(group, "epghtpx", 1, 65535, 1024);
  pgwdinch = Named(Label(QString()), "pgwdinch");
  pgwdcm = Named(Label(QString()), "pgwdcm");
  pghtinch = Named(Label(QString()), "pghtinch");
  pghtcm = Named(Label(QString()), "pghtcm");
  g->addWidget(Label(QStringLiteral("Page Width ( pixels)")), 1, 0);
  g->addWidget(epgwdpx, 1, 1);
  g->addWidget(pgwdinch, 1, 2);
  g->addWidget(pgwdcm, 1, 3);
  g->addWidget(Label(QStringLiteral("Page Height ( pixels)")), 2, 0);
  g->addWidget(epghtpx, 2, 1);
  g->addWidget(pghtinch, 2, 2);
  g->addWidget(pghtcm, 2, 3);
  lbmosaicsize2 = Named(Label(QString()), "lbmosaicsize2");
  lbpagesize = Named(Label(QStringLiteral("Each Page: 0 MB")), "lbpagesize");
  lbpagecount = Named(Label(QStringLiteral("Page Count = 0")), "lbpagecount");
  g->addWidget(lbmosaicsize2, 3, 0, 1, 4);
  g->addWidget(lbpagesize, 4, 0, 1, 2);
  g->addWidget(lbpagecount, 4, 2, 1, 2);

  auto size = [this] {
    if (built_) cbpsiChange();
  };
  connect(rbsinglepage, &QRadioButton::toggled, this, [size](bool on) {
    if (on) size();
  });
  connect(RadioButton3, &QRadioButton::toggled, this, [size](bool on) {
    if (on) size();
  });
  connect(epgwdpx, &QSpinBox::valueChanged, this, size);
  connect(epghtpx, &QSpinBox::valueChanged, this, size);
  return group;
}

QWidget* TModeWindow::BuildCellTab(const char* caption) {
  const bool tile = mode_ == TMosaicMode::Tile;
  auto* tab = Named(new QWidget, "TabCellSize");
  QVBoxLayout* v = Column(tab);

  if (tile) {
    auto* group = new QGroupBox(QStringLiteral("Tile Size"));
    auto* g = new QGridLayout(group);
    etilewd = Named(new QLineEdit(TextOf(size_.TileWidth)), "etilewd");
    etileht = Named(new QLineEdit(TextOf(size_.TileHeight)), "etileht");
    etilewd->setFixedWidth(60);
    etileht->setFixedWidth(60);
    cbtileinch = Named(new QComboBox, "cbtileinch");
    cbtileinch->addItems({QStringLiteral("inch"), QStringLiteral("mm")});
    lbtwp = Named(Label(QString()), "lbtwp");
    lbthp = Named(Label(QString()), "lbthp");
    g->addWidget(Label(QStringLiteral("Width")), 0, 0);
    g->addWidget(etilewd, 0, 1);
    g->addWidget(lbtwp, 0, 2);
    g->addWidget(Label(QStringLiteral("Pixels")), 0, 3);
    g->addWidget(cbtileinch, 0, 4, 2, 1);
    g->addWidget(Label(QStringLiteral("Height")), 1, 0);
    g->addWidget(etileht, 1, 1);
    g->addWidget(lbthp, 1, 2);
    g->addWidget(Label(QStringLiteral("Pixels")), 1, 3);
    lbcaspect = Named(Label(QStringLiteral("Tile Aspect Ratio = 0")), "lbcaspect");
    g->addWidget(lbcaspect, 2, 0, 1, 5);
    g->setColumnStretch(5, 1);
    v->addWidget(group);
    auto tiles = [this] {
      if (built_) etilewdChange();
    };
    connect(etilewd, &QLineEdit::textChanged, this, tiles);
    connect(etileht, &QLineEdit::textChanged, this, tiles);
    connect(cbtileinch, &QComboBox::currentIndexChanged, this, tiles);
  } else {
    auto* group = new QGroupBox(QStringLiteral("Cell Size"));
    auto* g = new QGridLayout(group);
    g->setVerticalSpacing(2);
    ecw = MakeSpin(group, "ecw", 1, 10000, 48);
    ech = MakeSpin(group, "ech", 1, 10000, 36);
    lbcwi = Named(Label(QString()), "lbcwi");
    lbchi = Named(Label(QString()), "lbchi");
    lbcwm = Named(Label(QString()), "lbcwm");
    lbchm = Named(Label(QString()), "lbchm");
    g->addWidget(Label(QStringLiteral("Width")), 0, 0);
    g->addWidget(ecw, 0, 1);
    g->addWidget(Label(QStringLiteral("pixels")), 0, 2);
    g->addWidget(lbcwi, 0, 3);
    g->addWidget(lbcwm, 0, 4);
    g->addWidget(Label(QStringLiteral("Height")), 1, 0);
    g->addWidget(ech, 1, 1);
    g->addWidget(Label(QStringLiteral("pixels")), 1, 2);
    g->addWidget(lbchi, 1, 3);
    g->addWidget(lbchm, 1, 4);
    lbcaspect = Named(Label(QStringLiteral("Cell Aspect Ratio = 0")), "lbcaspect");
    g->addWidget(lbcaspect, 2, 0, 1, 5);
    v->addWidget(group);
    auto cells = [this] {
      if (built_) ecwChange();
    };
    connect(ecw, &QSpinBox::valueChanged, this, cells);
    connect(ech, &QSpinBox::valueChanged, this, cells);
  }

  auto* shapes = new QHBoxLayout;
  auto* shapeGroup = new QGroupBox(tile ? QStringLiteral("Tile Shape") : QStringLiteral("Cell Shape"));
  auto* sg = new QVBoxLayout(shapeGroup);
  sg->setSpacing(2);
  sg->addWidget(Label(QStringLiteral("Choose a cell shape")));
  lbmaskct = Named(Label(QStringLiteral("total")), "lbmaskct");
  sg->addWidget(lbmaskct);
  cbmask = Named(new QComboBox, "cbmask");
  sg->addWidget(cbmask);
  imgMov = Picture("imgMov", 129, 129);
  sg->addWidget(imgMov, 0, Qt::AlignHCenter);
  sg->addStretch(1);
  shapes->addWidget(shapeGroup);

  auto* patternGroup =
      new QGroupBox(tile ? QStringLiteral("Tile Pattern") : QStringLiteral("Cell Pattern"));
  auto* pg = new QVBoxLayout(patternGroup);
  pg->setSpacing(2);
  pg->addWidget(Label(QStringLiteral("Choose a cell pattern")));
  lbpatcount = Named(Label(QStringLiteral("total 0")), "lbpatcount");
  pg->addWidget(lbpatcount);
  cbpattern = Named(new QComboBox, "cbpattern");
  pg->addWidget(cbpattern);
  imgPov = Picture("imgPov", 129, 129);
  pg->addWidget(imgPov, 0, Qt::AlignHCenter);
  pg->addWidget(GreenHint(QStringLiteral(
      "Hint:\nTo make a Regular Polygon cell.\nPlease adjust cell width and height,\nLet Cell "
      "Aspect Ratio equals to\nRegular Aspect Ratio showed above.")));
  shapes->addWidget(patternGroup);
  v->addLayout(shapes);

  if (!tile) {
    auto* counter = new QGroupBox(QStringLiteral("Cell Count Calculator"));
    auto* cl = new QVBoxLayout(counter);
    cl->setSpacing(2);
    lbcellcount = Named(Label(QStringLiteral("Cell Count = 0")), "lbcellcount");
    cl->addWidget(lbcellcount);
    cl->addWidget(GreenHint(
        QStringLiteral("Hint:  2000-4000 cells provide good quality for most common projects.")));
    v->addWidget(counter);
  }
  v->addStretch(1);

  connect(cbmask, &QComboBox::currentIndexChanged, this, [this] {
    if (built_) cbmaskChange();
  });
  connect(cbpattern, &QComboBox::currentIndexChanged, this, [this] {
    if (built_) cbpatternChange();
  });
  Tabs->addTab(tab, QString::fromLatin1(caption));
  return tab;
}

QWidget* TModeWindow::BuildOutputTab(const char* caption) {
  auto* tab = Named(new QWidget, "TabOutput");
  QVBoxLayout* v = Column(tab);
  v->addWidget(Label(QStringLiteral("Project Brief")));
  Memo1 = Named(new QPlainTextEdit, "Memo1");
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  v->addWidget(Memo1, 1);
  v->addWidget(Label(QStringLiteral("Project directory")));
  auto* dir = new QHBoxLayout;
  Eprjdir = Named(new QLineEdit, "Eprjdir");
  Button2 = Named(new QPushButton(QStringLiteral("Browse Directory")), "Button2");
  dir->addWidget(Eprjdir, 1);
  dir->addWidget(Button2);
  v->addLayout(dir);
  auto* bottom = new QHBoxLayout;
  if (mode_ != TMosaicMode::Tile) {
    cbsafe = Named(new QCheckBox(QStringLiteral("SafeMode Rendering")), "cbsafe");
    bottom->addWidget(cbsafe);
  }
  bottom->addStretch(1);
  sboutput = Named(new QPushButton(mode_ == TMosaicMode::Tile ? QStringLiteral("Create Mosaic")
                                                              : QStringLiteral("Create Photo Mosaic")),
                   "sboutput");
  sboutput->setMinimumHeight(34);
  QFont bold = sboutput->font();
  bold.setBold(true);
  sboutput->setFont(bold);
  bottom->addWidget(sboutput);
  v->addLayout(bottom);
  connect(Button2, &QPushButton::clicked, this, &TModeWindow::Button2Click);
  connect(sboutput, &QPushButton::clicked, this, &TModeWindow::sboutputClick);
  Tabs->addTab(tab, QString::fromLatin1(caption));
  return tab;
}

QWidget* TModeWindow::BuildRandomRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* g = new QGridLayout(row);
  g->setContentsMargins(0, 0, 0, 0);
  tbrandom = Named(new QSlider(Qt::Horizontal), "tbrandom");
  tbrandom->setRange(1, 100);
  tbrandom->setValue(20);
  lbrl = Named(Label(mode_ == TMosaicMode::Beginner ? QStringLiteral("20") : QStringLiteral("0")),
               "lbrl");
  g->addWidget(Label(QStringLiteral("Randomize Level      Low <- -> High")), 0, 0, 1, 2);
  g->addWidget(tbrandom, 1, 0);
  g->addWidget(lbrl, 1, 1);
  g->addWidget(Label(QStringLiteral("(0 to 100)")), 2, 0);
  connect(tbrandom, &QSlider::valueChanged, this, [this](int v) { lbrl->setText(QString::number(v)); });
  return row;
}

QGroupBox* TModeWindow::BuildRepeatGroup(const char* title, const char* limitText,
                                         const char* minCaption) {
  auto* repeat = new QGroupBox(QString::fromLatin1(title));
  auto* rg = new QGridLayout(repeat);
  seCellRadius = MakeSpin(repeat, "seCellRadius", 0, 100, 1);
  cblimitrepeat = Named(new QCheckBox(QString::fromLatin1(limitText)), "cblimitrepeat");
  ecellrepeattimeMax = MakeSpin(repeat, "ecellrepeattimeMax", 1, 1000000, 20);
  ecellrepeattimeMin = MakeSpin(repeat, "ecellrepeattimeMin", 0, 1000, 1);
  rg->addWidget(Label(QStringLiteral("Minimum Cell Image Repeat Radius")), 0, 0);
  rg->addWidget(seCellRadius, 0, 1);
  rg->addWidget(cblimitrepeat, 1, 0, 1, 2);
  rg->addWidget(Label(QStringLiteral("Max file repeat")), 2, 0);
  rg->addWidget(ecellrepeattimeMax, 2, 1);
  if (minCaption) rg->addWidget(Label(QString::fromLatin1(minCaption)), 3, 0);
  rg->addWidget(ecellrepeattimeMin, 3, 1);
  return repeat;
}

QGroupBox* TModeWindow::BuildDifferenceGroup(int shape, int average, int highest) {
  auto* advanced = new QGroupBox(QStringLiteral("Advance Options"));
  auto* ag = new QGridLayout(advanced);
  eshapediff = MakeSpin(advanced, "eshapediff", 0, 255, shape);
  EcolordiffAvg = MakeSpin(advanced, "EcolordiffAvg", 0, 255, average);
  EcolordiffSingle = MakeSpin(advanced, "EcolordiffSingle", 0, 255, highest);
  ag->addWidget(Label(QStringLiteral("Max Shape Difference")), 0, 0);
  ag->addWidget(eshapediff, 0, 1);
  ag->addWidget(Label(QStringLiteral("Max Color Difference - (RGB Average)")), 1, 0);
  ag->addWidget(EcolordiffAvg, 1, 1);
  ag->addWidget(Label(QStringLiteral("Max Color Difference  (Highest Channel)")), 2, 0);
  ag->addWidget(EcolordiffSingle, 2, 1);
  ag->addWidget(BuildRandomRow(advanced), 3, 0, 1, 2);
  return advanced;
}

QWidget* TModeWindow::BuildBorderRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(Label(QStringLiteral("Cell Border Color")));
  auto* swatch = Named(new TClickPicture, "imgcolor");
  swatch->setFixedSize(32, 18);
  swatch->setPixmap(Swatch(borderColor_, QSize(32, 18)));
  imgcolor = swatch;
  h->addWidget(swatch);
  h->addSpacing(12);
  h->addWidget(Label(QStringLiteral("Border Size (Pixels) :")));
  ebs = MakeSpin(row, "ebs", 0, 20, 0);
  h->addWidget(ebs);
  h->addStretch(1);
  connect(swatch, &TClickPicture::Clicked, this, &TModeWindow::imgcolorClick);
  return row;
}

QSpinBox* TModeWindow::MakeSpin(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* spin = Named(new QSpinBox(parent), name);
  spin->setRange(lo, hi);
  spin->setValue(value);
  spin->setMinimumWidth(70);
  return spin;
}

// ---------------------------------------------------------------- showing

void TModeWindow::PrepareShow(bool resetFolderAndMask) {
  if (app_.LibraryListVersion != libraryVersion_) RefreshLibraries();
  show();
  raise();
  activateWindow();
  if (!resetFolderAndMask) return;
  try {
    Eprjdir->setText(TextOf(ProjectsRoot()) + "/");
  } catch (const std::exception& e) {
    ReportError(e);
  }
  catalogue_ = TMaskCatalogue(app_.ProgramDir / "masks");
  const int n = catalogue_.MaskCount();
  lbmaskct->setText("total " + QString::number(n));
  {
    const QSignalBlocker block(cbmask);
    cbmask->clear();
    for (int m = 1; m <= n; ++m) cbmask->addItem(TextOf(catalogue_.MaskName(m)));
  }
  if (n > 0) {
    {
      const QSignalBlocker block(cbmask);
      cbmask->setCurrentIndex(0);
    }
    cbmaskChange();
    Tabs->setCurrentIndex(0);
  }
}

// Lists the libraries again after "Make Photo Library"; ticked libraries
// that are still there stay ticked.
void TModeWindow::RefreshLibraries() {
  libraryVersion_ = app_.LibraryListVersion;
  std::set<std::string> ticked;
  for (int i = 0; i < liblist->count(); ++i)
    if (liblist->item(i)->checkState() == Qt::Checked) ticked.insert(liblisthide_.at(std::size_t(i)));
  liblisthide_ = ListAllLibraries(app_.ProgramDir, mode_ == TMosaicMode::Tile ? kTileLibraryType : -1);
  {
    const QSignalBlocker block(liblist);
    liblist->clear();
    for (const std::string& path : liblisthide_) {
      auto* item = new QListWidgetItem(TextOf(fs::path(path).filename()), liblist);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(ticked.count(path) ? Qt::Checked : Qt::Unchecked);
    }
  }
  if (built_) Recount();
}

// ---------------------------------------------------------------- main image

void TModeWindow::LoadMainImageClick() {
  const QString file = app_.Dialogs->OpenFile(this, QStringLiteral("Load Main Image"), QString(),
                                               kPictureFilter);
  if (!file.isEmpty() && fs::is_regular_file(PathOf(file))) {
    // Only a picture that loads is taken; the earlier choice stays otherwise.
    TBitmap32 picture;
    try {
      if (DetectImageFileType(PathOf(file)) == iftOther)
        throw std::runtime_error(NotAPictureText(file.toStdString()));
      LoadImageFile32(picture, PathOf(file));
      if (picture.Empty()) throw std::runtime_error(NotAPictureText(file.toStdString()));
    } catch (const std::exception& e) {
      app_.Dialogs->ShowMessage(this, TextOf(std::string(e.what())), QStringLiteral("Caution"));
      return;
    }
    lastMainDialogFile_ = file.toStdString();
    project_.OrgMainimageFilename = lastMainDialogFile_;
    project_.MainimageFilename = lastMainDialogFile_;
    project_.MainImageLoaded = 1;
    project_.MonochromeMain = cbmonomain->isChecked() ? 1 : 0;
  }
  if (project_.MainImageLoaded) ShowMainImage();
  cbpsiChange();
}

void TModeWindow::ShowMainImage() {
  try {
    TBitmap32 picture;
    LoadImageFile32(picture, project_.MainimageFilename);
    if (picture.Empty()) return;
    mainImage_ = std::move(picture);
  } catch (const std::exception& e) {
    ReportError(e);
    return;
  }
  TBitmap32 shown = mainImage_;
  if (cbmonomain->isChecked()) MakeGrey(shown, shown);
  FitIntoRect(shown, mainShown_, TRect{0, 0, f2img1->width(), f2img1->height()});
  f2img1->setPixmap(PixmapOf(mainShown_));
  lbmainfilename->setText(TextOf(fs::path(project_.MainimageFilename).filename()));
  lbmainsize->setText(TextOf(MainImageSizeText(MainImageSize())));
  lbaspect1->setText(TextOf(MainImageAspectText(MainImageSize())));
  DrawColorLevel();
}

void TModeWindow::DrawColorLevel() {
  if (mainShown_.Empty()) return;
  const int channel = btslr->isChecked() ? 1 : btslg->isChecked() ? 2 : btslb->isChecked() ? 3 : 0;
  TBitmap32 square;
  Resize32(mainShown_, square, 256, 256);
  TBitmap32 chart;
  ColorLevelChart(square, chart, channel);
  Image1->setPixmap(PixmapOf(chart));
}

// ---------------------------------------------------------------- photos

void TModeWindow::liblistClick(QListWidgetItem* item) {
  if (!item || liblist->count() == 0) return;
  const fs::path folder = liblisthide_.at(std::size_t(liblist->row(item)));
  currentLib_ = ReadLibraryConfig(folder / "libcfg.cfg");
  try {
    const TPhotoGrid grid = LoadLibraryList(folder);
    // A list may declare far more rows than it writes; the empty ones after
    // the last written row are not shown.
    Photolist->setRowCount(grid.ShownPhotoRows());
    for (int row = 1; row <= grid.ShownPhotoRows(); ++row)
      for (int col = 0; col < 3; ++col)
        Photolist->setItem(row - 1, col, new QTableWidgetItem(TextOf(grid.Cell(col, row))));
    lblibitemcount1->setText(TextOf(LibraryCountText(grid.PhotoCount())));
  } catch (const std::exception& e) {
    ReportError(e);
  }
  Recount();
}

void TModeWindow::PhotolistClick() {
  const int row = Photolist->currentRow();
  const QTableWidgetItem* cell = row >= 0 ? Photolist->item(row, 0) : nullptr;
  if (!cell) return;
  ShowInfo(ResolveEntry(cell->text().toStdString(), currentLib_), true);
}

void TModeWindow::myphotolistClick() {
  const QListWidgetItem* item = myphotolist->currentItem();
  if (!item) return;
  // The tile window shows nothing for its own tiles.
  ShowInfo(item->text().toStdString(), mode_ != TMosaicMode::Tile);
}

void TModeWindow::ShowInfo(const std::string& file, bool show) {
  if (!show) return;
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) {
    const TPhotoInfo info = ShowPhotoInfo(file, cbmonocells->isChecked(), cbmorecolor->isChecked(),
                                          cellpicov->width(), cellpicov->height());
    if (info.Preview) cellpicov->setPixmap(PixmapOf(*info.Preview));
    limgsize->setText(TextOf(info.SizeText));
    if (info.AspectText) limgaspect->setText(TextOf(*info.AspectText));
    QLabel* blocks[4] = {cinfo1, cinfo4, cinfo16, cinfo64};
    if (info.MoreVisible) {
      cellpiclevel->setPixmap(PixmapOf(info.LevelChart));
      for (int i = 0; i < 4; ++i) blocks[i]->setPixmap(PixmapOf(info.Blocks[std::size_t(i)]));
    }
    cellpiclevel->setVisible(info.MoreVisible);
    for (QLabel* b : blocks) b->setVisible(info.MoreVisible);
  }
  limgname->setText(TextOf(fs::path(file).filename()));
}

std::vector<std::string> TModeWindow::OwnPhotos() const {
  std::vector<std::string> photos;
  for (int i = 0; i < myphotolist->count(); ++i) photos.push_back(myphotolist->item(i)->text().toStdString());
  return photos;
}

std::vector<std::string> TModeWindow::CheckedLibraries() const {
  std::vector<std::string> checked;
  for (int i = 0; i < liblist->count(); ++i)
    if (liblist->item(i)->checkState() == Qt::Checked) checked.push_back(liblisthide_.at(std::size_t(i)));
  return checked;
}

void TModeWindow::AddFilesClick() {
  const QStringList files =
      app_.Dialogs->OpenFiles(this, QStringLiteral("Add Files"), QString(), kPictureFilter);
  myphotolist->addItems(files);
  OwnPhotosChanged();
}

void TModeWindow::AddFolderClick() {
  const QString folder = app_.Dialogs->ChooseFolder(this, QStringLiteral("Add Folder"), QString());
  if (folder.isEmpty()) return;
  const bool recursive = app_.Dialogs->AskYesNo(
      this, QStringLiteral("Do you want load pictures in sub directory?"), QStringLiteral("Choose"));
  std::vector<std::string> found;
  ScanFolder(PathOf(folder), found, recursive);
  for (const std::string& f : found) myphotolist->addItem(TextOf(f));
  OwnPhotosChanged();
}

void TModeWindow::DeleteSelectedClick() {
  qDeleteAll(myphotolist->selectedItems());
  OwnPhotosChanged();
}

void TModeWindow::ClearAllClick() {
  myphotolist->clear();
  OwnPhotosChanged();
}

void TModeWindow::SaveListClick() {
  const QString file = app_.Dialogs->SaveFile(this, btsavelist->text(), QString(), QString());
  if (file.isEmpty()) return;
  try {
    WritePhotoList(PathOf(file), OwnPhotos());
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

void TModeWindow::LoadListClick() {
  const QString file = app_.Dialogs->OpenFile(this, btloadlist->text(), QString(), QString());
  if (file.isEmpty()) return;
  try {
    const std::vector<std::string> list = ReadPhotoList(PathOf(file));
    myphotolist->clear();
    for (const std::string& f : list) myphotolist->addItem(TextOf(f));
  } catch (const std::exception& e) {
    ReportError(e);
  }
  OwnPhotosChanged();
}

void TModeWindow::OwnPhotosChanged() {
  lbmyphotoct->setText(TextOf(PhotoCountText(myphotolist->count())));
  int widest = 0;
  const QFontMetrics metrics(myphotolist->font());
  for (int i = 0; i < myphotolist->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(myphotolist->item(i)->text()));
  myphotolist->horizontalScrollBar()->setRange(0, std::max(0, widest + 5 - myphotolist->viewport()->width()));
  Recount();
}

void TModeWindow::Recount() {
  const TSelectionCount count = CountSelection(CheckedLibraries(), std::size_t(myphotolist->count()));
  lblibitemcountTotal->setText(TextOf(PhotoCountText(count.LibraryPhotos)));
  lballphoto->setText(TextOf(SelectedCountText(count.Total)));
  lballphoto->setStyleSheet(count.Total <= 0 ? QStringLiteral("color: red")
                                             : QStringLiteral("color: green"));
  selectedPhotoCount_ = count.Total;
}

// ---------------------------------------------------------------- size

bool TModeWindow::ReadSizeControls() {
  TSizeControls& c = size_;
  c.PaperIndex = cbpsi->currentIndex();
  c.CustomWidth = epwi->text().toStdString();
  c.CustomHeight = ephi->text().toStdString();
  c.CustomUnit = cbinchmm->currentIndex() == 1 ? TLengthUnit::Cm : TLengthUnit::Inch;
  c.PpiIndex = cbppi->currentIndex();
  c.Fit = TFitMode(std::max(0, cbmainuse->currentIndex()));
  c.Portrait = RadioButton2->isChecked();
  if (rbsinglepage) {
    c.Multipage = RadioButton3->isChecked();
    c.PageWidthPixels = epgwdpx->value();
    c.PageHeightPixels = epghtpx->value();
  }
  if (ecw) {
    c.CellWidthPixels = ecw->value();
    c.CellHeightPixels = ech->value();
  }
  if (etilewd) {
    c.TileWidth = etilewd->text().toStdString();
    c.TileHeight = etileht->text().toStdString();
    c.TileUnit = cbtileinch->currentIndex() == 1 ? TTileUnit::Mm : TTileUnit::Inch;
  }
  return true;
}

void TModeWindow::ShowSizeOutputs() {
  const TSizeControls& c = size_;
  // The windows' fields take the texts the calculator settled on.
  const QSignalBlocker b1(epwi), b2(ephi);
  epwi->setText(TextOf(c.CustomWidth));
  ephi->setText(TextOf(c.CustomHeight));
  for (QWidget* w : {static_cast<QWidget*>(epwi), static_cast<QWidget*>(ephi),
                     static_cast<QWidget*>(cbinchmm)})
    w->setEnabled(c.CustomFieldsEnabled);
  lbmosaicsize->setText(TextOf(c.MosaicSizeLabel));
  if (lbmosaicsize2) lbmosaicsize2->setText(TextOf(c.MosaicSizeLabel));
  if (lbpagesize && !c.PageSizeLabel.empty()) lbpagesize->setText(TextOf(c.PageSizeLabel));
  if (pgwdinch && !c.PageWidthInchLabel.empty()) {
    pgwdinch->setText(TextOf(c.PageWidthInchLabel));
    pghtinch->setText(TextOf(c.PageHeightInchLabel));
    pgwdcm->setText(TextOf(c.PageWidthCmLabel));
    pghtcm->setText(TextOf(c.PageHeightCmLabel));
    lbpagecount->setText(TextOf(c.PageCountLabel));
  }
  if (ecw) {
    lbcwi->setText(TextOf(c.CellWidthInchLabel));
    lbchi->setText(TextOf(c.CellHeightInchLabel));
    lbcwm->setText(TextOf(c.CellWidthCmLabel));
    lbchm->setText(TextOf(c.CellHeightCmLabel));
  }
  if (etilewd) {
    const QSignalBlocker b3(etilewd), b4(etileht);
    if (etilewd->text() != TextOf(c.TileWidth)) etilewd->setText(TextOf(c.TileWidth));
    if (etileht->text() != TextOf(c.TileHeight)) etileht->setText(TextOf(c.TileHeight));
    lbtwp->setText(TextOf(c.TileWidthPixelsLabel));
    lbthp->setText(TextOf(c.TileHeightPixelsLabel));
  }
  lbcaspect->setText(TextOf(c.CellAspectLabel));
  lbcellcount->setText(TextOf(c.CellCountLabel));
}

TCellShapeChoice TModeWindow::ShapeChoice() const {
  TCellShapeChoice shape;
  if (cbmask->count() == 0 || cbpattern->count() == 0) return shape;
  shape.Mask = cbmask->currentIndex() + 1;
  shape.Pattern = cbpattern->currentIndex() + 1;
  shape.Record = catalogue_.LoadPattern(shape.Mask, shape.Pattern);
  return shape;
}

void TModeWindow::cbpsiChange() {
  ReadSizeControls();
  TBitmap32 preview(imgPGPV->width(), imgPGPV->height());
  bool drawn = false;
  try {
    drawn = RecomputeSize(project_, size_, MainImageSize(), ShapeChoice().Record, &preview);
  } catch (const std::exception& e) {
    ShowSizeOutputs();
    ReportError(e);
    return;
  }
  if (drawn) imgPGPV->setPixmap(PixmapOf(preview));
  ShowSizeOutputs();
}

void TModeWindow::ecwChange() {
  if (mode_ == TMosaicMode::Tile) return etilewdChange();
  ReadSizeControls();
  RecomputeCells(project_, size_, ShapeChoice().Record);
  ShowSizeOutputs();
}

void TModeWindow::etilewdChange() {
  if (mode_ != TMosaicMode::Tile) return ecwChange();
  ReadSizeControls();
  RecomputeTiles(project_, size_, ShapeChoice().Record);
  ShowSizeOutputs();
}

// ---------------------------------------------------------------- cell shape

void TModeWindow::cbmaskChange() {
  if (cbmask->count() == 0) return;
  const int m = cbmask->currentIndex() + 1;
  const QPixmap overview = FittedFile(catalogue_.MaskOverviewFile(m), imgMov->width());
  if (!overview.isNull()) imgMov->setPixmap(overview);
  const int n = catalogue_.PatternCount(m);
  lbpatcount->setText("total " + QString::number(n));
  {
    const QSignalBlocker block(cbpattern);
    cbpattern->clear();
    for (int p = 1; p <= n; ++p) cbpattern->addItem(TextOf(catalogue_.PatternName(m, p)));
    if (n > 0) cbpattern->setCurrentIndex(0);
  }
  if (n > 0) cbpatternChange();
  ecwChange();
}

void TModeWindow::cbpatternChange() {
  if (cbmask->count() == 0 || cbpattern->count() == 0) return;
  project_.MaskIndex = cbmask->currentIndex() + 1;
  project_.PatternIndex = cbpattern->currentIndex() + 1;
  const QPixmap overview = FittedFile(
      catalogue_.PatternOverviewFile(project_.MaskIndex, project_.PatternIndex), imgPov->width());
  if (!overview.isNull()) imgPov->setPixmap(overview);
  ecwChange();
}

// ---------------------------------------------------------------- options and output

void TModeWindow::imgcolorClick() {
  const QColor initial(int(borderColor_ & 0xFF), int((borderColor_ >> 8) & 0xFF),
                       int((borderColor_ >> 16) & 0xFF));
  const std::optional<QColor> chosen = app_.Dialogs->ChooseColor(this, initial);
  if (!chosen) return;
  borderColor_ = TColor(chosen->red()) | (TColor(chosen->green()) << 8) | (TColor(chosen->blue()) << 16);
  imgcolor->setPixmap(Swatch(borderColor_, imgcolor->size()));
}

bool TModeWindow::btupdateall() {
  TModeOptions options = GatherOptions();
  std::error_code ec;
  const std::string main =
      !lastMainDialogFile_.empty() && fs::is_regular_file(lastMainDialogFile_, ec) ? lastMainDialogFile_
                                                                                   : std::string();
  ReadSizeControls();
  TBitmap32 preview(imgPGPV->width(), imgPGPV->height());
  try {
    ApplySettings(mode_, project_, size_, options, main, MainImageSize(), ShapeChoice(), &preview);
    imgPGPV->setPixmap(PixmapOf(preview));
  } catch (const std::exception& e) {
    ShowSizeOutputs();
    ReportError(e);
    return false;
  }
  if (ebs) ebs->setValue(options.Border);
  ShowSizeOutputs();
  return true;
}

void TModeWindow::ShowBrief() {
  btupdateall();
  TBriefInput in;
  in.MainImageName = lbmainfilename->text().toStdString();
  in.MosaicSize = lbmosaicsize->text().toStdString();
  if (ecw) {
    in.CellWidth = ecw->text().toStdString();
    in.CellHeight = ech->text().toStdString();
  } else {
    in.CellWidth = etilewd->text().toStdString();
    in.CellHeight = etileht->text().toStdString();
  }
  in.MaskName = cbmask->currentText().toStdString();
  in.PatternName = cbpattern->currentText().toStdString();
  in.CellCount = project_.CountPatternCells(ShapeChoice().Record);
  in.SelectedCount = selectedPhotoCount_;
  for (int i = 0; i < liblist->count(); ++i)
    if (liblist->item(i)->checkState() == Qt::Checked)
      in.CheckedLibraryNames.push_back(liblist->item(i)->text().toStdString());
  in.OwnPhotoCount = myphotolist->count();
  QStringList lines;
  for (const std::string& line : ProjectBrief(mode_, in)) lines << TextOf(line);
  Memo1->setPlainText(lines.join('\n'));
}

void TModeWindow::Button2Click() {
  const QString folder =
      app_.Dialogs->ChooseFolder(this, QStringLiteral("Browse Directory"), Eprjdir->text());
  if (!folder.isEmpty()) Eprjdir->setText(folder + "/");
}

void TModeWindow::sboutputClick() {
  // The running job must never see the main project change: Create waits
  // until the job has ended, then goes on by itself.
  if (app_.Engine.Running) {
    if (createPending_) return;
    createPending_ = true;
    sboutput->setEnabled(false);
  }
  app_.WhenIdle([this] {
    createPending_ = false;
    sboutput->setEnabled(true);
    CreateNow();
  });
}

void TModeWindow::CreateNow() {
  const auto now = std::chrono::system_clock::now();
  if (cbsafe) app_.Engine.IndexOptions.SafeMode = cbsafe->isChecked();
  if (!btupdateall()) return;
  if (const std::optional<TCreateRefusal> refusal =
          CheckCreate(selectedPhotoCount_, project_.OrgMainimageFilename)) {
    app_.Dialogs->ShowMessage(this, TextOf(refusal->Text), TextOf(refusal->Caption));
    return;
  }
  const std::string parent = ProjectParentFolder(Eprjdir->text().toStdString());
  try {
    CreateProjectOnDisk(project_, app_.Engine.Project, parent, CheckedLibraries(), OwnPhotos(),
                        app_.Engine.RenderCellImgList, now);
  } catch (const std::exception& e) {
    ReportError(e);
    return;
  }
  app_.RequestRender();
  hide();
}

void TModeWindow::ReportError(const std::exception& e) {
  app_.Dialogs->ShowMessage(this, TextOf(std::string(e.what())), QStringLiteral("Error"));
}

}  // namespace zb
