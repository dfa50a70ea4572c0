// zbmanual: writes the user manual zb8help.pdf from docs/manual/zb8help.md,
// with pictures made here: the demo mosaic rendered from the shipped
// configuration and zorbel's windows as they look on screen (drawn on the
// platform given by QT_QPA_PLATFORM; the build uses offscreen), and the
// pictures zbtoolshots left in <work folder>/pictures.
//
//   zbmanual <zb8help.md> <program folder> <work folder> <zb8help.pdf>
//
// The pictures are also written to <work folder>/pictures, and the number of
// pages to <work folder>/zb8help.pages.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_project.h"
#include "app/startup.h"
#include "gui/zorbel_dialogs.h"
#include "render/windows/render_monitor.h"
#include "viewer/main_window.h"
#include "viewer/make_library_window.h"
#include "imaging/bitmap32.h"
#include "imaging/image_files.h"

namespace fs = std::filesystem;

namespace {

struct TPicture {
  QString Name;  // as the manual names it: ![...](Name)
  QImage Image;
};

QImage ToQImage(const zb::TBitmap32& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      image.setPixel(x, y, bitmap.Pixel(x, y) | 0xFF000000u);
  return image;
}

// The demo mosaic, rendered from the shipped configuration with a fixed seed.
QImage DemoMosaic(const fs::path& programDir, const fs::path& work, fs::path& projectFile) {
  const fs::path out = work / "demo";
  fs::remove_all(out);
  fs::create_directories(out);
  const zb::cli::TCreatedProject made =
      zb::cli::CreateProject(zb::cli::DemoOptions(programDir, out), programDir);
  std::ostringstream log, progress;
  // A build never touches the user's signature cache.
  const zb::cli::TRenderOutcome outcome =
      zb::cli::RenderProject(made.ProjectFile, programDir, 1u, false, log, progress, false);
  if (outcome.OutputFiles.empty()) throw std::runtime_error("the demo render wrote no picture");
  projectFile = made.ProjectFile;
  zb::TBitmap32 mosaic;
  zb::LoadImageFile32(mosaic, outcome.OutputFiles.front());
  return ToQImage(mosaic);
}

QImage Grab(QWidget& window) {
  window.show();
  QApplication::processEvents();
  return window.grab().toImage();
}

// zorbel's dialogs answer nothing: the pictures need no question.
class SilentZorbelDialogs final : public zb::ZorbelDialogs {
 public:
  void ShowMessage(QWidget*, const QString&, const QString&) override {}
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
  QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QStringList OpenFiles(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
  std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return std::nullopt; }
  bool OpenFolder(const QString&) override { return false; }
  bool OpenDocument(const QString&) override { return false; }
  bool OpenUrl(const QString&) override { return false; }
};

// zorbel's main window showing the demo mosaic, and its "Make Photo Library".
void ZorbelWindows(const fs::path& programDir, const fs::path& projectFile,
                   std::vector<TPicture>& pictures) {
  SilentZorbelDialogs dialogs;
  zb::TZorbelProgram program(programDir, dialogs);
  program.App.RenderMonitor->PauseMilliseconds = 0;
  zb::TForm1& main = program.MainWindow();
  main.show();
  main.OpenProject(projectFile, false);
  if (program.App.RenderRequested) program.App.RenderMonitor->Timer1Timer();
  program.App.RenderMonitor->hide();
  QApplication::processEvents();
  pictures.push_back({"main_window.png", Grab(main)});
  main.ShowMakeLibrary();
  zb::TfMakeLibrary* library = main.MakeLibraryWindow();
  library->elibname->setText("Holidays 2026");
  library->lbfolders->addItem("~/Pictures/2026/Summer");
  library->lbfolders->addItem("~/Pictures/2026/Winter");
  library->lbwhere->setText("Saved in ~/.local/share/zorbel/PhotoLibs");
  pictures.push_back({"make_library.png", Grab(*library)});
}

std::vector<TPicture> MakePictures(const fs::path& programDir, const fs::path& work) {
  std::vector<TPicture> pictures;
  fs::create_directories(work / "pictures");
  fs::path projectFile;
  pictures.push_back({"mosaic.png", DemoMosaic(programDir, work, projectFile)});
  ZorbelWindows(programDir, projectFile, pictures);
  // Pictures made by other programs (zbtoolshots: the batch tools' windows).
  const QDir shots(QString::fromStdString((work / "pictures").string()));
  for (const QString& name : shots.entryList({"*.png"}, QDir::Files, QDir::Name)) {
    const bool made = std::any_of(pictures.begin(), pictures.end(),
                                  [&](const TPicture& p) { return p.Name == name; });
    if (!made) pictures.push_back({name, QImage(shots.filePath(name))});
  }
  return pictures;
}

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
      QTextCursor cursor(&doc);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(format);
    }
  }
}

// Each chapter starts a page; tables get thin rules.
void ShapeDocument(QTextDocument& doc) {
  bool first = true;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().headingLevel() != 1) continue;
    if (first) {
      first = false;
      continue;
    }
    QTextCursor cursor(block);
    QTextBlockFormat format = block.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.setBlockFormat(format);
  }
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

int WritePdf(const QString& markdown, const std::vector<TPicture>& pictures, const QString& pdf) {
  QPdfWriter writer(pdf);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(300);
  writer.setPageMargins(QMarginsF(20, 18, 20, 20), QPageLayout::Millimeter);
  writer.setTitle("Zorbel 8.0 User Manual");
  writer.setCreator("zbmanual");

  QTextDocument doc;
  doc.documentLayout()->setPaintDevice(&writer);
  QFont font("DejaVu Sans");
  font.setPointSizeF(10);
  doc.setDefaultFont(font);
  doc.setMarkdown(markdown);  // clears the resources: pictures come after
  for (const TPicture& p : pictures)
    doc.addResource(QTextDocument::ImageResource, QUrl(p.Name), QVariant(p.Image));
  ShapeDocument(doc);

  const QRect body = writer.pageLayout().paintRectPixels(writer.resolution());
  const double footer = writer.resolution() * 0.35;  // inches kept for the page number
  const QSizeF page(body.width(), body.height() - footer);
  // Picture sizes count in screen pixels; the writer's pixels are finer.
  const double toScreen = 96.0 / writer.logicalDpiY();
  FitPictures(doc, page.width() * toScreen, page.height() * 0.5 * toScreen);
  // Laid out in pages once every format is final.
  doc.setPageSize(page);

  const int pages = doc.pageCount();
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
                     QString("Zorbel 8.0 User Manual  -  %1 / %2").arg(i + 1).arg(pages));
  }
  painter.end();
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
    const std::vector<TPicture> pictures = MakePictures(programDir, work);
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
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zbmanual: %s\n", e.what());
    return 1;
  }
  return 0;
}
