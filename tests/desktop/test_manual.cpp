// The manual written by the build: a PDF that poppler reads, with the number
// of pages the generator laid out, every page rendered with text on it, the
// mosaic in colour on the first page, and each chapter starting a page.
#include <QImage>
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
    for (int i = 0; i < rendered.size(); ++i) {
      const QImage page(dir.filePath(rendered[i]));
      QVERIFY(!page.isNull());
      int ink = 0, colour = 0;
      for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
          const QColor c = page.pixelColor(x, y);
          if (c.lightness() < 128) ++ink;
          if (c.hsvSaturation() > 80 && c.value() > 60) ++colour;
        }
      QVERIFY2(ink > 200, qPrintable(rendered[i] + " is blank"));
      if (i == 0) QVERIFY2(colour > 5000, "no mosaic on the first page");
    }

    QStringList firstLines;
    for (int i = 1; i <= pages; ++i) {
      const QString text = Run("pdftotext", {"-f", QString::number(i), "-l", QString::number(i), pdf, "-"});
      // NFKC turns the font's ligatures back into letters.
      firstLines << text.normalized(QString::NormalizationForm_KC).trimmed().section('\n', 0, 0).trimmed();
    }
    for (const char* chapter : {"Zorbel 8.0 User Manual", "Getting started", "The three modes",
                                "The finished mosaic", "Photo libraries", "The batch tools",
                                "zorbel-cli", "Where files live"})
      QVERIFY2(firstLines.contains(chapter), chapter);
  }
};

}  // namespace

QTEST_GUILESS_MAIN(TestManual)
#include "test_manual.moc"
