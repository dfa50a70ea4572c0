// SPDX-License-Identifier: GPL-3.0-or-later
// The manual written by the build: a PDF that poppler reads, with the number
// of pages the generator laid out, every page rendered with text on it, the
// mosaic in colour on the first page, each chapter starting a page, a table of
// contents and bookmarks that lead to the pages the chapters are on, and the
// release day as its date (never the day of the build).
#include <QImage>
#include <vector>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    qFatal("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
  return QString::fromUtf8(p.readAllStandardOutput());
}

class TestManual : public QObject {
  Q_OBJECT

 private slots:
  void PdfPagesAndChapters() {
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty() ||
        QStandardPaths::findExecutable("pdftoppm").isEmpty())
      QSKIP("poppler-utils are not installed");
    const QString pdf = ZB_MANUAL_PDF;
    QFile countFile(ZB_MANUAL_PAGES);
    QVERIFY(countFile.open(QIODevice::ReadOnly));
    const int pages = countFile.readAll().trimmed().toInt();
    QVERIFY2(pages >= 8, "the manual is shorter than its chapters");

    const QString info = Run("pdfinfo", {pdf});
    QVERIFY2(info.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
    QVERIFY(info.contains("Zorbel 8.0 User Manual"));

    QTemporaryDir dir;
    Run("pdftoppm", {"-r", "40", "-png", pdf, dir.filePath("page")});
    const QStringList rendered = QDir(dir.path()).entryList({"page-*.png"}, QDir::Files, QDir::Name);
    QCOMPARE(rendered.size(), pages);
    std::vector<double> lowestInk;  // of the text area, as a share of the page's height
    for (int i = 0; i < rendered.size(); ++i) {
      const QImage page(dir.filePath(rendered[i]));
      QVERIFY(!page.isNull());
      int ink = 0, colour = 0, lowest = 0;
      const int footer = page.height() * 88 / 100;  // the page number below
      for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
          const QColor c = page.pixelColor(x, y);
          if (c.lightness() < 128) ++ink;
          if (c.hsvSaturation() > 80 && c.value() > 60) ++colour;
          if (y < footer && c.lightness() < 200) lowest = y;
        }
      lowestInk.push_back(double(lowest) / page.height());
      QVERIFY2(ink > 200, qPrintable(rendered[i] + " is blank"));
      if (i == 0) QVERIFY2(colour > 5000, "no mosaic on the first page");
    }

    QStringList firstLines;
    for (int i = 1; i <= pages; ++i) {
      const QString text = Run("pdftotext", {"-f", QString::number(i), "-l", QString::number(i), pdf, "-"});
      // NFKC turns the font's ligatures back into letters.
      firstLines << text.normalized(QString::NormalizationForm_KC).trimmed().section('\n', 0, 0).trimmed();
    }
    const QStringList chapters = {"Zorbel 8.0 User Manual", "Getting started", "The three modes",
                                  "The finished mosaic", "Photo libraries", "The batch tools",
                                  "zorbel-cli", "Where files live"};
    for (const QString& chapter : chapters) QVERIFY2(firstLines.contains(chapter), qPrintable(chapter));
    // A page that a chapter does not end is filled: no page is left half
    // empty because the picture after it did not fit.
    for (int i = 0; i + 1 < pages; ++i)
      if (!chapters.contains(firstLines[i + 1]))
        QVERIFY2(lowestInk[std::size_t(i)] > 0.7,
                 qPrintable(QString("page %1 ends at %2 of its height").arg(i + 1).arg(lowestInk[std::size_t(i)])));

    // The bookmarks, as poppler reads them: every chapter leads to the page
    // that begins with it, and the contents give the same page numbers.
    QTemporaryDir xmlDir;
    Run("pdftohtml", {"-xml", "-i", "-q", pdf, xmlDir.filePath("manual")});
    QFile xml(xmlDir.filePath("manual.xml"));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    const QString structure = QString::fromUtf8(xml.readAll());
    const QString contents =
        Run("pdftotext", {"-f", "1", "-l", "2", "-layout", pdf, "-"}).normalized(QString::NormalizationForm_KC);
    QVERIFY2(contents.contains("Contents"), qPrintable(contents));
    for (const char* name : {"Getting started", "The three modes", "The finished mosaic",
                             "Photo libraries", "The batch tools", "zorbel-cli", "Where files live"}) {
      const QString chapter = name;
      // The last page that begins with it: the contents may begin a page with its name.
      const int page = int(firstLines.lastIndexOf(chapter)) + 1;
      QVERIFY2(structure.contains(QString("<item page=\"%1\">%2</item>").arg(page).arg(chapter)),
               qPrintable(chapter + " is not bookmarked at page " + QString::number(page)));
      QVERIFY2(contents.contains(QRegularExpression(QRegularExpression::escape(chapter) + "\\s+" +
                                                    QString::number(page) + "\\s*\\n")),
               qPrintable(chapter + " is not in the contents at page " + QString::number(page)));
    }
    for (const char* section : {"Beginner", "Intermediate (Advanced)", "Tile Mosaic Plan"})
      QVERIFY2(structure.contains(QString(">%1</item>").arg(section)), section);

    QVERIFY2(info.contains(QRegularExpression("CreationDate:.*Dec 15 .*2026")), qPrintable(info));
  }

  // Every command of the main window's menus and every command of
  // zorbel-cli, as the generator found them in the programs, is named in
  // the manual's text.
  void EveryCommandIsDescribed() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("poppler-utils are not installed");
    QFile list(ZB_MANUAL_COMMANDS);
    QVERIFY(list.open(QIODevice::ReadOnly));
    const QStringList commands = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(commands.size() > 20, "too few commands listed");
    QVERIFY(commands.contains("Mosaic Projects > Export Web Mosaic\u2026"));
    QVERIFY(commands.contains("zorbel-cli export"));
    // NFKC: the font's ligatures and the ellipsis as plain letters; lines joined.
    const auto plain = [](QString text) {
      return text.normalized(QString::NormalizationForm_KC).simplified();
    };
    const QString text = plain(Run("pdftotext", {ZB_MANUAL_PDF, "-"}));
    for (const QString& line : commands) {
      const QStringList path = line.split(QStringLiteral(" > "));
      for (const QString& name : path)
        QVERIFY2(text.contains(plain(name)), qPrintable(line + " is not in the manual"));
    }
  }
};

}  // namespace

QTEST_GUILESS_MAIN(TestManual)
#include "test_manual.moc"
