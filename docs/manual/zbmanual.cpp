// SPDX-License-Identifier: GPL-3.0-or-later
// zbmanual: writes the user manual zb8help.pdf from docs/manual/zb8help.md,
// with pictures made here: the demo mosaic rendered from the shipped
// configuration and zorbel's windows as they look on screen (drawn on the
// platform given by QT_QPA_PLATFORM; the build uses offscreen), and the
// pictures zbtoolshots left in <work folder>/pictures.
//
//   zbmanual <zb8help.md> <program folder> <work folder> <zb8help.pdf>
//
// The pictures are also written to <work folder>/pictures, the number of
// pages to <work folder>/zb8help.pages, and the commands the manual must
// describe (every command of the main window's menus, every command of
// zorbel-cli) to <work folder>/zb8help.commands, one a line.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextList>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_option_table.h"
#include "cli/cli_project.h"
#include "app/windows/startup.h"
#include "curves/windows/point_editor.h"
#include "gui/windows/zorbel_dialogs.h"
#include "imaging/bitmap32.h"
#include "imaging/image_files.h"
#include "render/random.h"
#include "render/windows/render_monitor.h"
#include "setup/windows/beginner_window.h"
#include "setup/windows/intermediate_window.h"
#include "setup/windows/mode_chooser.h"
#include "setup/windows/mode_window.h"
#include "setup/windows/tile_window.h"
#include "shot_paths.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/make_library_window.h"
#include "viewer/windows/overview_window.h"
#include "zb_version.h"

namespace fs = std::filesystem;

namespace {

// The commands of the main window's menus as a reader sees them: the
// captions without their mnemonic "&", a menu's own items after its name.
QStringList MenuCommands(const QMenuBar& bar) {
  QStringList commands;
  const auto caption = [](const QAction* a) { return a->text().remove(QLatin1Char('&')).trimmed(); };
  for (const QAction* top : bar.actions()) {
    if (!top->menu()) continue;
    for (const QAction* a : top->menu()->actions())
      if (!a->isSeparator()) commands << caption(top) + QStringLiteral(" > ") + caption(a);
  }
  return commands;
}

// A picture on its way into the manual. MakePictures collects them, WritePdf registers each as a
// document resource under its Name, and FitPictures throws if the text names one that is not
// there. main saves them under the same Name, so it has to be a plain file name with its
// extension.
struct TPicture {
  QString Name;  // as the manual names it: ![...](Name)
  QImage Image;
};

// Goes pixel by pixel and sets the top byte of each value, because Format_RGB32 expects it to be
// 0xFF: 0x00336699 is stored as 0xFF336699.
QImage ToQImage(const zb::TBitmap32& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      image.setPixel(x, y, bitmap.Pixel(x, y) | 0xFF000000u);
  return image;
}

// The demo project, made as on the release day, so its name (which the
// windows show) is the same in every build.
fs::path DemoProject(const fs::path& programDir, const fs::path& work) {
  const fs::path out = work / "demo";
  // Emptied first, so nothing from an earlier run can end up in the new project or its pictures.
  fs::remove_all(out);
  fs::create_directories(out);
  std::tm day{};
  const std::string date = zb::kReleaseDay;
  // Reads the release day by position, so it has to have the form YYYY-MM-DD. std::tm counts years
  // from 1900 and months from 0: 2026-03-05 gives 126, 2 and 5.
  day.tm_year = std::stoi(date.substr(0, 4)) - 1900;
  day.tm_mon = std::stoi(date.substr(5, 2)) - 1;
  day.tm_mday = std::stoi(date.substr(8, 2));
  day.tm_hour = 12;
  // A negative value makes mktime work out for itself whether daylight saving applies at that
  // local noon.
  day.tm_isdst = -1;
  const auto made = zb::cli::CreateProject(zb::cli::DemoOptions(programDir, out), programDir,
                                           std::chrono::system_clock::from_time_t(std::mktime(&day)));
  return made.ProjectFile;
}

// Events are processed twice: once so the window has its layout and texts before they are renamed,
// and again so the new texts are laid out before the picture is taken. The window stays visible,
// so hiding it is left to the caller. Throws if a build folder is still named.
QImage Grab(QWidget& window, const zb::manual::TPathNames& names) {
  window.show();
  QApplication::processEvents();
  zb::manual::ShowPathsAsInstalled(window, names);
  QApplication::processEvents();
  return window.grab().toImage();
}

// zorbel's dialogs answer nothing but "Load Main Image" (the demo main
// image): the pictures need no question.
class SilentZorbelDialogs final : public zb::ZorbelDialogs {
 public:
  explicit SilentZorbelDialogs(QString mainImage) : mainImage_(std::move(mainImage)) {}
  void ShowMessage(QWidget*, const QString&, const QString&) override {}
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
  QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override {
    // The same path answers every request for a file, whatever title or filter is asked for.
    return mainImage_;
  }
  QStringList OpenFiles(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
  std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return std::nullopt; }
  bool OpenFolder(const QString&) override { return false; }
  bool OpenDocument(const QString&) override { return false; }
  bool OpenUrl(const QString&) override { return false; }

 private:
  QString mainImage_;
};

// A mode window as "New" opens it, with the demo main image loaded, the
// given libraries ticked and one tab shown.
QImage ModeWindow(zb::TModeWindow& window, const QStringList& libraries, int tab,
                  const zb::manual::TPathNames& names) {
  // The click goes through the window's own handler, and the file it asks for comes from
  // SilentZorbelDialogs.
  window.btloadmain->click();
  for (int i = 0; i < window.liblist->count(); ++i) {
    QListWidgetItem* item = window.liblist->item(i);
    // A name in `libraries` that the list does not hold is passed over without an error.
    if (!libraries.contains(item->text())) continue;
    item->setCheckState(Qt::Checked);
    // Qt sends itemClicked for a mouse click only, not for setCheckState, so the signal is sent by
    // hand after the tick is set.
    emit window.liblist->itemClicked(item);
  }
  window.Tabs->setCurrentIndex(tab);
  const QImage picture = Grab(window, names);
  window.hide();
  return picture;
}

// zorbel's windows: the demo project rendered under the render monitor with
// a fixed seed, the main window showing it, the overview, the mode chooser
// and the three mode windows, the point editor and "Make Photo Library".
// Returns the finished mosaic.
QImage ZorbelWindows(const fs::path& programDir, const fs::path& work, std::vector<TPicture>& pictures,
                     QStringList& commands) {
  const fs::path projectFile = DemoProject(programDir, work);
  const zb::manual::TPathNames names = {
      {QString::fromStdString((work / "demo").string()), QStringLiteral("/home/you/Documents/DeroreDerivuz")},
      {QString::fromStdString((work / "documents").string()), QStringLiteral("/home/you/Documents")},
      {QString::fromStdString(programDir.string()), QStringLiteral("/usr/lib/zorbel")},
      {QString::fromStdString(work.string()), QStringLiteral("/home/you")}};
  SilentZorbelDialogs dialogs(QString::fromStdString((programDir / "demo" / "mainimage.jpg").string()));
  zb::TZorbelProgram program(programDir, dialogs);
  zb::TZorbelApp& app = program.App;
  zb::TRandom random;
  random.Seed(1);
  app.Engine.Random = &random;
  // A build never touches the user's signature cache.
  app.Engine.IndexOptions.UseCache = false;
  app.RenderMonitor->PauseMilliseconds = 0;

  zb::TForm1& main = program.MainWindow();
  commands << MenuCommands(*main.menuBar());
  main.show();
  main.OpenProject(projectFile, false);
  if (app.RenderRequested) app.RenderMonitor->Timer1Timer();
  pictures.push_back({"render_monitor.png", Grab(*app.RenderMonitor, names)});
  app.RenderMonitor->hide();
  QApplication::processEvents();
  pictures.push_back({"main_window.png", Grab(main, names)});
  main.ShowOverview();
  pictures.push_back({"overview.png", Grab(*app.Overview, names)});
  app.Overview->hide();

  pictures.push_back({"mode_chooser.png", Grab(*app.SelectNew, names)});
  app.SelectNew->SpeedButton1Click();
  pictures.push_back({"beginner.png", ModeWindow(*app.Beginner, {"Demo Colours", "Demo Shapes"}, 1, names)});
  app.SelectNew->SpeedButton2Click();
  pictures.push_back({"intermediate.png", ModeWindow(*app.Inter, {"Demo Colours"}, 4, names)});
  app.SelectNew->SpeedButton5Click();
  pictures.push_back({"tile.png", ModeWindow(*app.TileMode, {"Demo Tiles"}, 3, names)});
  app.SelectNew->hide();
  app.PointEditor->OpenPointEditor(zb::TCurveKind::Enhance, &app.Inter->WorkingProject());
  pictures.push_back({"point_editor.png", Grab(*app.PointEditor, names)});
  app.PointEditor->hide();

  main.ShowMakeLibrary();
  zb::TfMakeLibrary* library = main.MakeLibraryWindow();
  library->elibname->setText("Holidays 2026");
  library->lbfolders->addItem("~/Pictures/2026/Summer");
  library->lbfolders->addItem("~/Pictures/2026/Winter");
  library->lbwhere->setText("Saved in ~/.local/share/zorbel/PhotoLibs");
  pictures.push_back({"make_library.png", Grab(*library, names)});

  zb::TBitmap32 mosaic;
  zb::LoadImageFile32(mosaic, projectFile.parent_path() / "output.bmp");
  return ToQImage(mosaic);
}

std::vector<TPicture> MakePictures(const fs::path& programDir, const fs::path& work, QStringList& commands) {
  std::vector<TPicture> pictures;
  fs::create_directories(work / "pictures");
  const QImage mosaic = ZorbelWindows(programDir, work, pictures, commands);
  pictures.insert(pictures.begin(), {"mosaic.png", mosaic});
  // Pictures made by other programs (zbtoolshots: the batch tools' windows).
  const QDir shots(QString::fromStdString((work / "pictures").string()));
  for (const QString& name : shots.entryList({"*.png"}, QDir::Files, QDir::Name)) {
    const bool made = std::any_of(pictures.begin(), pictures.end(),
                                  [&](const TPicture& p) { return p.Name == name; });
    if (!made) pictures.push_back({name, QImage(shots.filePath(name))});
  }
  return pictures;
}

// The height FitPictures gave a picture: the balancing below keeps at least
// three fifths of it.
constexpr int kFittedHeight = QTextFormat::UserProperty + 1;
constexpr double kLeastScale = 0.6;

// Every picture as wide as the text at most, and at most half a page high.
void FitPictures(QTextDocument& doc, double maxWidth, double maxHeight) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat format = fragment.charFormat().toImageFormat();
      const QImage image =
          doc.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
      if (image.isNull()) throw std::runtime_error("no picture named " + format.name().toStdString());
      double w = image.width(), h = image.height();
      const double scale = std::min({1.0, maxWidth / w, maxHeight / h});
      format.setWidth(w * scale);
      format.setHeight(h * scale);
      format.setProperty(kFittedHeight, h * scale);
      QTextCursor cursor(&doc);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(format);
    }
  }
}

// A paragraph that holds nothing but a picture, and the picture's format.
struct TPictureBlock {
  QTextBlock Block;
  int Position = 0;  // of the picture in the document
  QTextImageFormat Format;
};

std::vector<TPictureBlock> PictureBlocks(QTextDocument& doc) {
  std::vector<TPictureBlock> out;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    auto it = block.begin();
    if (it.atEnd()) continue;
    const QTextFragment fragment = it.fragment();
    ++it;
    if (!it.atEnd() || !fragment.charFormat().isImageFormat() || fragment.length() != 1) continue;
    out.push_back({block, fragment.position(), fragment.charFormat().toImageFormat()});
  }
  return out;
}

// The least scale the picture may still be given, from where it is now.
double LeastScale(const TPictureBlock& picture) {
  return kLeastScale * picture.Format.doubleProperty(kFittedHeight) / picture.Format.height();
}

void ScalePicture(QTextDocument& doc, const TPictureBlock& picture, double scale) {
  QTextImageFormat format = picture.Format;
  format.setWidth(format.width() * scale);
  format.setHeight(format.height() * scale);
  QTextCursor cursor(&doc);
  cursor.setPosition(picture.Position);
  cursor.setPosition(picture.Position + 1, QTextCursor::KeepAnchor);
  cursor.setCharFormat(format);
}

// Where a block lies in the layout. A line the layout pushed to the next
// page keeps its block where it was: the block is where its lines are.
QRectF LaidOut(QAbstractTextDocumentLayout& layout, const QTextBlock& block) {
  QRectF rect = layout.blockBoundingRect(block);
  const QTextLayout* lines = block.layout();
  if (!lines || lines->lineCount() == 0) return rect;
  const QTextLine last = lines->lineAt(lines->lineCount() - 1);
  const double top = rect.top() + lines->lineAt(0).y();
  return QRectF(rect.left(), top, rect.width(),
                std::max(rect.height(), rect.top() + last.y() + last.height() - top));
}

bool PlainParagraph(const QTextBlock& block) {
  if (!block.isValid() || block.blockFormat().headingLevel() != 0 || block.textList()) return false;
  QTextCursor cursor(block);
  if (cursor.currentTable()) return false;
  for (auto it = block.begin(); !it.atEnd(); ++it)
    if (it.fragment().charFormat().isImageFormat()) return false;
  return !block.text().trimmed().isEmpty();
}

// One step towards pages without holes: a picture the layout pushed to the
// next page, leaving a fifth of a page or more empty, is made smaller to fit
// the hole when that keeps at least three fifths of its fitted size;
// otherwise the text after it moves before it, a paragraph at a time, as a
// printer floats a figure. A chapter whose last page holds less than a third
// of a page gives its pictures the height they need to end a page sooner,
// when they keep three fifths of their fitted size. Returns whether anything
// changed. A section heading is never left alone at the foot of a page.
bool BalanceOnce(QTextDocument& doc, double pageHeight, double layoutPerFormat) {
  doc.pageCount();  // the layout complete
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  const auto pageOf = [&](double y) { return int(y / pageHeight); };
  for (const TPictureBlock& picture : PictureBlocks(doc)) {
    const QTextBlock previous = picture.Block.previous();
    if (!previous.isValid()) continue;
    const QRectF rect = LaidOut(*layout, picture.Block);
    const double pageTop = pageOf(rect.top() + 1) * pageHeight;
    const double end = LaidOut(*layout, previous).bottom();
    if (end > pageTop || previous.blockFormat().headingLevel() != 0) continue;  // not pushed, or under its heading
    const double hole = pageTop - end;
    if (hole < 0.2 * pageHeight) continue;
    const double image = picture.Format.height() * layoutPerFormat;
    // The paragraph's own spacing is not part of its rectangle: a little room for it.
    const double scale = (hole - (rect.height() - image) - 0.04 * pageHeight) / image;
    if (scale >= LeastScale(picture) && scale < 1) {
      ScalePicture(doc, picture, scale);
      return true;
    }
    const QTextBlock next = picture.Block.next();
    if (!PlainParagraph(next)) continue;
    // The paragraph after the picture goes before it.
    QTextCursor from(next);
    from.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    const QTextDocumentFragment text = from.selection();
    const QTextBlockFormat format = next.blockFormat();
    from.removeSelectedText();
    from.deletePreviousChar();  // the paragraph break before it
    QTextCursor to(picture.Block);
    to.insertBlock(format);
    to.movePosition(QTextCursor::PreviousBlock);
    to.insertFragment(text);
    return true;
  }
  // A section heading left at the foot of a page goes over with its text.
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (b.blockFormat().headingLevel() != 2 || !b.next().isValid()) continue;
    if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) continue;
    if (pageOf(LaidOut(*layout, b).top() + 1) == pageOf(LaidOut(*layout, b.next()).top() + 1)) continue;
    QTextBlockFormat format = b.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(b).setBlockFormat(format);
    return true;
  }
  // Chapters that end a little way into a page.
  QTextBlock start = doc.begin();
  while (start.isValid()) {
    QTextBlock last = start;
    std::vector<TPictureBlock> pictures;
    const std::vector<TPictureBlock> all = PictureBlocks(doc);
    for (QTextBlock b = start.next(); b.isValid() && b.blockFormat().headingLevel() != 1; b = b.next()) last = b;
    for (const TPictureBlock& p : all)
      if (p.Block.position() >= start.position() && p.Block.position() <= last.position()) pictures.push_back(p);
    const double top = LaidOut(*layout, start).top(), bottom = LaidOut(*layout, last).bottom();
    const double used = bottom - pageOf(bottom - 1) * pageHeight;
    double total = 0;
    for (const TPictureBlock& p : pictures) total += p.Format.height() * layoutPerFormat;
    if (pageOf(bottom - 1) > pageOf(top + 1) && used < 0.35 * pageHeight && total > 0) {
      const double scale = 1 - (used + 0.03 * pageHeight) / total;
      bool allowed = true;
      for (const TPictureBlock& p : pictures) allowed = allowed && scale >= LeastScale(p);
      if (allowed) {
        for (const TPictureBlock& p : pictures) ScalePicture(doc, p, scale);
        return true;
      }
    }
    start = last.next();
  }
  return false;
}

// Each chapter starts a page; tables get thin rules.
void ShapeDocument(QTextDocument& doc) {
  bool first = true;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().headingLevel() != 1) continue;
    // The first level 1 heading is the manual's title. A break before it would leave an empty
    // first page.
    if (first) {
      first = false;
      continue;
    }
    QTextCursor cursor(block);
    QTextBlockFormat format = block.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.setBlockFormat(format);
  }
  // Sees only frames directly below the root, so a table nested in another frame keeps its format.
  // Frames that are not tables are skipped.
  for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    QTextTableFormat format = table->format();
    format.setBorder(0.6);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QColor(120, 120, 120));
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setBorderCollapse(true);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    table->setFormat(format);
  }
}

// A chapter (level 1) or section (level 2) heading, where the layout put it.
struct THeading {
  QString Title;
  int Level = 1;
  int Page = 0;       // from 0
  double Top = 0;     // from the top of the page's text area, in layout pixels
};

// Returns the blocks in document order, which the callers rely on to match headings to rows.
// Before InsertContents the list lacks the "Contents" heading; afterwards it includes it.
std::vector<QTextBlock> HeadingBlocks(QTextDocument& doc) {
  std::vector<QTextBlock> blocks;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const int level = block.blockFormat().headingLevel();
    if (level == 1 || level == 2) blocks.push_back(block);
  }
  return blocks;
}

// The table of contents at the end of the first chapter: a "Contents"
// heading and a borderless table of the chapters and sections with a page
// column, filled in once the pages are laid out. Returns the table.
QTextTable* InsertContents(QTextDocument& doc) {
  // Taken before anything is inserted, so the contents do not list themselves.
  const std::vector<QTextBlock> headings = HeadingBlocks(doc);
  QTextBlock second, section;
  for (const QTextBlock& b : headings) {
    if (b.blockFormat().headingLevel() == 1 && b != headings.front() && !second.isValid()) second = b;
    if (b.blockFormat().headingLevel() == 2 && !section.isValid()) section = b;
  }
  // Needs a second chapter, as the contents go in front of it, and a section, whose format the
  // "Contents" heading borrows.
  if (!second.isValid() || !section.isValid()) throw std::runtime_error("the manual has no chapters");
  // The last block of the first chapter. Inserting after it leaves the second chapter's heading,
  // with its page break, untouched.
  QTextCursor cursor(second.previous());
  cursor.movePosition(QTextCursor::EndOfBlock);
  QTextBlockFormat title = section.blockFormat();
  title.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
  cursor.insertBlock(title, section.charFormat());
  cursor.insertText(QStringLiteral("Contents"));

  QTextTableFormat format;
  format.setBorder(0);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
  format.setCellPadding(1);
  format.setCellSpacing(0);
  format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 90),
                                    QTextLength(QTextLength::PercentageLength, 10)});
  cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  // One row for each heading except the first, the manual's title: heading i goes to row i - 1, so
  // 12 headings give 11 rows.
  QTextTable* table = cursor.insertTable(int(headings.size()) - 1, 2, format);
  for (std::size_t i = 1; i < headings.size(); ++i) {
    const int row = int(i) - 1;
    QTextCursor name = table->cellAt(row, 0).firstCursorPosition();
    // A fresh block format carries no heading level, so HeadingBlocks does not take the entries
    // themselves for headings later. The indent is 0 for a chapter and 1 for a section.
    QTextBlockFormat indent;
    indent.setIndent(headings[i].blockFormat().headingLevel() - 1);
    name.setBlockFormat(indent);
    QTextCharFormat text;
    text.setFontWeight(headings[i].blockFormat().headingLevel() == 1 ? QFont::Bold : QFont::Normal);
    name.insertText(headings[i].text(), text);
    QTextCursor page = table->cellAt(row, 1).firstCursorPosition();
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    page.setBlockFormat(right);
    // Holds the place of a number of up to two digits during the layout. Its character format,
    // bold for chapters, is picked up again by FillContents.
    page.insertText(QStringLiteral("00"), text);
  }
  return table;
}

// Needs the page size to be set, since only then does the layout place blocks on pages. The
// document is one tall strip: with pages 2954 pixels high, a heading at 7000 is on page 2, counted
// from 0, and 7000 - 5908 = 1092 pixels from its top.
std::vector<THeading> LaidOutHeadings(QTextDocument& doc, double pageHeight) {
  std::vector<THeading> out;
  for (const QTextBlock& block : HeadingBlocks(doc)) {
    const QRectF rect = doc.documentLayout()->blockBoundingRect(block);
    const int page = int(rect.top() / pageHeight);
    out.push_back({block.text(), block.blockFormat().headingLevel(), page, rect.top() - page * pageHeight});
  }
  return out;
}

// The page numbers of the contents, after the layout. The numbers are at
// most as wide as the "00" laid out, so the pages stay as they are.
void FillContents(QTextTable& table, const std::vector<THeading>& headings) {
  int row = 0;
  for (const THeading& h : headings) {
    // "Contents" has no row of its own, so it is passed over without advancing `row`; that keeps
    // rows and headings in step. No other heading of the manual may therefore have this title.
    if (h.Title == QStringLiteral("Contents") || row >= table.rows()) continue;
    if (&h == &headings.front()) continue;  // the manual's title
    QTextCursor cell = table.cellAt(row, 1).firstCursorPosition();
    // Selects the placeholder, so insertText replaces it. The format is read before that, to give
    // the number the same weight.
    cell.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    const QTextCharFormat format = cell.charFormat();
    cell.insertText(QString::number(h.Page + 1), format);
    ++row;
  }
}

// Text of a PDF string: plain ASCII in parentheses, anything else as UTF-16.
std::string PdfString(const QString& text) {
  // One character outside 32..126 sends the whole string down the UTF-16 path.
  bool ascii = true;
  for (QChar c : text) ascii = ascii && c.unicode() >= 32 && c.unicode() < 127;
  if (ascii) {
    std::string out = "(";
    for (QChar c : text) {
      // Parentheses and backslashes would otherwise end or alter the string: A(b) is written as
      // (A\(b\)).
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += char(c.unicode());
    }
    return out + ")";
  }
  // FEFF is the byte order mark by which a reader knows the text as UTF-16. Each code unit follows
  // as four hex digits, so é gives <FEFF00E9> and a character beyond 16 bits gives its two
  // surrogates.
  std::string out = "<FEFF";
  char hex[8];
  for (QChar c : text) {
    std::snprintf(hex, sizeof hex, "%04X", unsigned(c.unicode()));
    out += hex;
  }
  return out + ">";
}

// Throws instead of returning npos, so callers can add to the result without testing it.
std::size_t Find(const std::string& pdf, const std::string& what, std::size_t from = 0) {
  const std::size_t at = pdf.find(what, from);
  if (at == std::string::npos) throw std::runtime_error("the PDF writer wrote no " + what);
  return at;
}

// Finds the first `key` at or after `from`, skips white space and reads the digits up to the first
// other character: "/Root 12 0 R" gives 12. If no number follows, stoll throws.
long long NumberAfter(const std::string& pdf, const std::string& key, std::size_t from) {
  std::size_t at = Find(pdf, key, from) + key.size();
  while (at < pdf.size() && std::isspace(static_cast<unsigned char>(pdf[at]))) ++at;
  return std::stoll(pdf.substr(at, 20));
}

// The writer leaves out what readers show as bookmarks and stamps the file
// with the time it was written. Both are mended here: the creation date
// becomes the release day (in place, the same number of bytes), and an
// update appended to the file adds the outline of the chapters and sections
// (each leading to its heading) and shows it on opening.
void FinishPdf(const QString& file, const std::vector<THeading>& headings, const QRectF& paperPoints,
               const QRectF& textPoints, double pointsPerPixel) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("Cannot read " + file.toStdString());
  std::string pdf = in.readAll().toStdString();
  in.close();

  const std::string date = zb::kReleaseDay;
  const std::string day = date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2);
  // Goes through every creation date in the file, not just the first.
  for (std::size_t at = pdf.find("/CreationDate"); at != std::string::npos;
       at = pdf.find("/CreationDate", at + 1)) {
    const std::size_t open = Find(pdf, "(D:", at) + 3;
    const std::size_t close = Find(pdf, ")", open);
    // The zone the writer gave, as long as it was: Z, +00'00 or +00'00'.
    if (close - open < 14) throw std::runtime_error("the PDF writer wrote an unknown date");
    // What follows the 14 digits of YYYYMMDDHHMMSS. A length of 0 gives nothing, 1 gives Z, 6
    // gives +00'00 and 7 gives +00'00'. A longer zone could not be filled to its old length, so it
    // is refused.
    const std::size_t zone = close - open - 14;
    const std::string utc = zone == 0 ? "" : zone == 1 ? "Z" : std::string("+00'00'").substr(0, zone);
    if (zone > 7) throw std::runtime_error("the PDF writer wrote an unknown date");
    // The length has to stay the same because the file's cross-reference table holds byte
    // positions, and every object behind a changed length would be looked for in the wrong place.
    pdf.replace(open, close - open, day + "120000" + utc);
  }

  // The last trailer is the one in force. A file that lists its objects only in a cross-reference
  // stream has no such word and is refused here.
  const std::size_t trailer = pdf.rfind("trailer");
  if (trailer == std::string::npos) throw std::runtime_error("the PDF has no trailer");
  const long long size = NumberAfter(pdf, "/Size", trailer);
  const long long info = NumberAfter(pdf, "/Info", trailer);
  const long long root = NumberAfter(pdf, "/Root", trailer);
  const long long previous = NumberAfter(pdf, "startxref", trailer);

  // The catalogue, and the pages in order.
  const std::string rootHead = std::to_string(root) + " 0 obj";
  // The line break in the search keeps object 1 from being found inside "11 0 obj"; the + 1 steps
  // over it again.
  const std::size_t catalogue = Find(pdf, "\n" + rootHead) + 1;
  const std::size_t catalogueEnd = Find(pdf, "endobj", catalogue);
  std::string catalogueText = pdf.substr(catalogue + rootHead.size(), catalogueEnd - catalogue - rootHead.size());
  // The copy ends where the catalogue ends, so the search cannot run on and pick up /Pages from a
  // later object.
  const std::size_t pagesRef = NumberAfter(pdf.substr(0, catalogueEnd), "/Pages", catalogue);
  const std::size_t pagesAt = Find(pdf, "\n" + std::to_string(pagesRef) + " 0 obj") + 1;
  // The entries of /Kids are taken as the pages themselves, which relies on a page tree of one
  // level. "4 0 R 9 0 R" gives pages 4 and 9, in reading order.
  const std::size_t kids = Find(pdf, "[", Find(pdf, "/Kids", pagesAt)) + 1;
  std::vector<long long> pages;
  {
    std::istringstream list(pdf.substr(kids, Find(pdf, "]", kids) - kids));
    long long object, generation;
    std::string r;
    while (list >> object >> generation >> r) pages.push_back(object);
  }

  // Outline objects: the root, then one per heading.
  const long long first = size;
  const auto id = [&](std::size_t i) { return first + 1 + (long long)i; };
  std::vector<std::size_t> top;
  std::vector<std::vector<std::size_t>> children(headings.size());
  for (std::size_t i = 0; i < headings.size(); ++i) {
    // A section goes below the latest chapter, or to the top if no chapter has come yet. Levels 1,
    // 2, 2, 1 give top = {0, 3} and children[0] = {1, 2}.
    if (headings[i].Level == 1 || top.empty())
      top.push_back(i);
    else
      children[top.back()].push_back(i);
  }
  std::vector<std::string> objects;
  // Needs at least one heading, which InsertContents has made sure of. The positive /Count covers
  // all headings, as every chapter is shown unfolded.
  objects.push_back("<< /Type /Outlines /First " + std::to_string(id(top.front())) + " 0 R /Last " +
                    std::to_string(id(top.back())) + " 0 R /Count " + std::to_string(headings.size()) +
                    " >>");
  const auto entry = [&](std::size_t i, long long parent, const std::vector<std::size_t>& siblings,
                         std::size_t at) {
    const THeading& h = headings[i];
    if (h.Page < 0 || std::size_t(h.Page) >= pages.size())
      throw std::runtime_error("a heading lies beyond the last page");
    char dest[160];
    // PDF positions run upwards from the bottom of the paper in points, the layout runs downwards
    // in pixels. On A4, 842 points high, with the text starting at 51 and 0.24 points per pixel, a
    // Top of 1092 gives 842 - (51 + 262.1) = 528.9. The null leaves the reader's zoom as it is.
    std::snprintf(dest, sizeof dest, "[%lld 0 R /XYZ %.1f %.1f null]", pages[std::size_t(h.Page)],
                  textPoints.left(), paperPoints.height() - (textPoints.top() + h.Top * pointsPerPixel));
    std::string text = "<< /Title " + PdfString(h.Title) + " /Parent " + std::to_string(parent) +
                       " 0 R /Dest " + dest;
    // The first sibling has no /Prev and the last no /Next; that is how a reader finds the ends of
    // the chain.
    if (at > 0) text += " /Prev " + std::to_string(id(siblings[at - 1])) + " 0 R";
    if (at + 1 < siblings.size()) text += " /Next " + std::to_string(id(siblings[at + 1])) + " 0 R";
    const std::vector<std::size_t>& mine = children[i];
    if (!mine.empty())
      text += " /First " + std::to_string(id(mine.front())) + " 0 R /Last " +
              std::to_string(id(mine.back())) + " 0 R /Count " + std::to_string(mine.size());
    return text + " >>";
  };
  // Sized beforehand, because the entries are filled in chapter by chapter, each at the index that
  // matches its object number.
  objects.resize(1 + headings.size());
  for (std::size_t t = 0; t < top.size(); ++t) {
    objects[1 + top[t]] = entry(top[t], first, top, t);
    const std::vector<std::size_t>& mine = children[top[t]];
    for (std::size_t c = 0; c < mine.size(); ++c) objects[1 + mine[c]] = entry(mine[c], id(top[t]), mine, c);
  }

  // The last >> closes the catalogue's own dictionary, as nested ones end before it; the new keys
  // have to go inside.
  const std::size_t close = catalogueText.rfind(">>");
  catalogueText.insert(close, "/Outlines " + std::to_string(first) + " 0 R\n/PageMode /UseOutlines\n");

  std::string update = "\n";
  std::vector<std::pair<long long, std::size_t>> offsets;
  // Offsets count from the start of the whole file, so each is the old length plus the update so
  // far, taken just before its object is added.
  offsets.push_back({root, pdf.size() + update.size()});
  // The catalogue keeps its object number. A reader goes by the newest cross-reference section, so
  // this copy takes the place of the old one.
  update += rootHead + catalogueText + "endobj\n";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back({first + (long long)i, pdf.size() + update.size()});
    update += std::to_string(first + (long long)i) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size() + update.size();
  char line[32];
  // Two sections: one entry for the catalogue and one run for the new objects, whose numbers
  // follow each other without a gap.
  update += "xref\n" + std::to_string(root) + " 1\n";
  // The format demands exactly 20 bytes an entry: ten digits, a space, five digits, a space, n, a
  // space and the line break. Dropping the space before the line break would shift all later
  // entries.
  std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[0].second);
  update += line;
  update += std::to_string(first) + " " + std::to_string(objects.size()) + "\n";
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[i].second);
    update += line;
  }
  // /Size grows by the new objects, so 40 and 9 more give 49. /Prev leads to the old table, where
  // all unchanged objects are still found.
  update += "trailer\n<< /Size " + std::to_string(first + (long long)objects.size()) + " /Root " +
            std::to_string(root) + " 0 R /Info " + std::to_string(info) + " 0 R /Prev " +
            std::to_string(previous) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("Cannot write " + file.toStdString());
  const std::string whole = pdf + update;
  if (out.write(whole.data(), qint64(whole.size())) != qint64(whole.size()))
    throw std::runtime_error("Cannot write " + file.toStdString());
}

// The metadata the writer would stamp with the time and a random identity,
// fixed to the release day.
QByteArray FixedXmp(const QString& title) {
  const QString date = QString::fromLatin1(zb::kReleaseDay) + QStringLiteral("T12:00:00Z");
  // The title goes into the XML as it stands, so it must not contain characters such as & or <.
  // Both values are put in by one arg call, so a %2 inside the title would not be replaced.
  return QStringLiteral(
             "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
             "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
             "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
             "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
             "xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
             "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>\n"
             "<xmp:CreateDate>%2</xmp:CreateDate>\n"
             "<xmp:ModifyDate>%2</xmp:ModifyDate>\n"
             "<xmp:CreatorTool>zbmanual</xmp:CreatorTool>\n"
             "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>")
      .arg(title, date)
      .toUtf8();
}

int WritePdf(QString markdown, const std::vector<TPicture>& pictures, const QString& pdf) {
  const QString title = QStringLiteral("Zorbel 8.0 User Manual");
  markdown.replace(QStringLiteral("@VERSION@"), QLatin1String(zb::kVersion));
  markdown.replace(QStringLiteral("@RELEASE_DATE@"), QString::fromStdString(zb::ReleaseDayText()));
  std::vector<THeading> headings;
  QRectF paperPoints, textPoints;
  double pointsPerPixel = 0;
  int pages = 0;
  {
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    writer.setPageMargins(QMarginsF(20, 18, 20, 20), QPageLayout::Millimeter);
    writer.setTitle(title);
    writer.setCreator("zbmanual");
    writer.setDocumentXmpMetadata(FixedXmp(title));
    paperPoints = writer.pageLayout().fullRectPoints();
    textPoints = writer.pageLayout().paintRectPoints();
    pointsPerPixel = 72.0 / writer.resolution();

    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&writer);
    QFont font("DejaVu Sans");
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown);  // clears the resources: pictures come after
    for (const TPicture& p : pictures)
      doc.addResource(QTextDocument::ImageResource, QUrl(p.Name), QVariant(p.Image));
    ShapeDocument(doc);
    QTextTable* contents = InsertContents(doc);

    const QRect body = writer.pageLayout().paintRectPixels(writer.resolution());
    const double footer = writer.resolution() * 0.35;  // inches kept for the page number
    const QSizeF page(body.width(), body.height() - footer);
    // Picture sizes count in screen pixels; the writer's pixels are finer.
    const double toScreen = 96.0 / writer.logicalDpiY();
    FitPictures(doc, page.width() * toScreen, page.height() * 0.5 * toScreen);
    // Laid out in pages once every format is final.
    doc.setPageSize(page);
    for (int step = 0; step < 60 && BalanceOnce(doc, page.height(), 1 / toScreen); ++step) {
    }
    pages = doc.pageCount();
    FillContents(*contents, LaidOutHeadings(doc, page.height()));
    if (doc.pageCount() != pages) throw std::runtime_error("the contents moved the pages");
    headings = LaidOutHeadings(doc, page.height());

    QPainter painter(&writer);
    QFont small = font;
    small.setPointSizeF(8);
    for (int i = 0; i < pages; ++i) {
      if (i > 0) writer.newPage();
      painter.save();
      painter.translate(0, -i * page.height());
      QAbstractTextDocumentLayout::PaintContext context;
      context.palette.setColor(QPalette::Text, Qt::black);
      context.clip = QRectF(0, i * page.height(), page.width(), page.height());
      painter.setClipRect(context.clip);
      doc.documentLayout()->draw(&painter, context);
      painter.restore();
      painter.setFont(small);
      painter.setPen(QColor(90, 90, 90));
      painter.drawText(QRectF(0, page.height(), page.width(), footer), Qt::AlignRight | Qt::AlignBottom,
                       QString("%1  -  %2 / %3").arg(title).arg(i + 1).arg(pages));
    }
    painter.end();
  }
  FinishPdf(pdf, headings, paperPoints, textPoints, pointsPerPixel);
  return pages;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: zbmanual <zb8help.md> <program folder> <work folder> <zb8help.pdf>\n");
    return 2;
  }
  const QString source = QString::fromLocal8Bit(argv[1]);
  const fs::path programDir = argv[2];
  const fs::path work = argv[3];
  const QString pdf = QString::fromLocal8Bit(argv[4]);
  try {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Cannot open file " + source.toStdString());
    const QString markdown = QString::fromUtf8(file.readAll());
    QStringList commands;
    const std::vector<TPicture> pictures = MakePictures(programDir, work, commands);
    for (const zb::cli::TCommandRow& command : zb::cli::CommandTable())
      commands << QStringLiteral("zorbel-cli ") + QString::fromLatin1(command.Name);
    for (const TPicture& p : pictures)
      p.Image.save(QString::fromStdString((work / "pictures").string()) + "/" + p.Name);
    // Written under a temporary name, so a failed run leaves no broken manual.
    const QString partial = pdf + ".partial";
    const int pages = WritePdf(markdown, pictures, partial);
    QFile::remove(pdf);
    if (!QFile::rename(partial, pdf)) throw std::runtime_error("Cannot write file " + pdf.toStdString());
    QFile count(QString::fromStdString((work / "zb8help.pages").string()));
    if (!count.open(QIODevice::WriteOnly)) throw std::runtime_error("Cannot write the page count");
    count.write(QByteArray::number(pages) + "\n");
    QFile list(QString::fromStdString((work / "zb8help.commands").string()));
    if (!list.open(QIODevice::WriteOnly)) throw std::runtime_error("Cannot write the list of commands");
    list.write((commands.join('\n') + '\n').toUtf8());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zbmanual: %s\n", e.what());
    return 1;
  }
  return 0;
}
