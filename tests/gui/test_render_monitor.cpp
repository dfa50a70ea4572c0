// SPDX-License-Identifier: GPL-3.0-or-later
// The render monitor: its controls, a real job run from Timer1 on a small
// project, a request made during a job, and a failing step.
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/windows/startup.h"
#include "gui_test_support.h"
#include "gui_test_support_studio.h"
#include "render/windows/render_monitor.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/overview_window.h"

namespace fs = std::filesystem;
using namespace zb;
using zb::test::Control;

class TestRenderMonitor : public QObject {
  Q_OBJECT

  std::unique_ptr<zb::test::TestStudio> studio;
  zb::test::ScriptedZorbelDialogs dialogs;
  std::unique_ptr<TZorbelProgram> program;
  Tfrendermonitor* m = nullptr;

  TZorbelApp& App() { return program->App; }
  QStringList LogLines() const { return m->rendermemo->toPlainText().split(QLatin1Char('\n')); }

 private slots:
  void init() {
    studio = std::make_unique<zb::test::TestStudio>();
    dialogs = {};
    program = std::make_unique<TZorbelProgram>(studio->ProgramDir(), dialogs);
    program->MainWindow().show();
    m = App().RenderMonitor;
    m->PauseMilliseconds = 0;
  }
  void cleanup() { program.reset(); }

  void controlsAsDesigned() {
    QCOMPARE(m->windowTitle(), QStringLiteral("Render Progress Monitor"));
    QCOMPARE(m->size(), QSize(398, 325));
    QVERIFY(m->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(m->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(Control<QLabel>(m, "Label1")->text(), QStringLiteral("Finished Mosaic Projects   1 of  1"));
    QCOMPARE(Control<QLabel>(m, "Label2")->text(), QStringLiteral("Current Step: "));
    QCOMPARE(Control<QPushButton>(m, "btclose")->text(), QStringLiteral("Hide"));
    QCOMPARE(m->pbar->minimum(), 0);
    QCOMPARE(m->pbar->maximum(), 100);
    m->show();
    for (const char* hidden : {"lbjob", "RenderCellImgList", "memostat", "Label3"})
      QVERIFY2(!Control<QWidget>(m, hidden)->isVisible(), hidden);
    QCOMPARE(m->Timer1->interval(), 1000);
    QVERIFY(!m->Timer1->isActive());
    // A tick without a request turns the timer off.
    m->Timer1->start();
    m->Timer1Timer();
    QVERIFY(!m->Timer1->isActive());
    // Only "Hide" closes the monitor.
    m->btclose->click();
    QVERIFY(!m->isVisible());
  }

  void runsAJobAndARequestMadeDuringItWaits() {
    const fs::path zb8 = studio->CreateProject();
    QVERIFY(program->MainWindow().OpenProject(zb8, true));
    QVERIFY(App().RenderRequested);
    QVERIFY(m->Timer1->isActive());

    // Watch the monitor while the job runs: its events are processed
    // between cells.
    bool hideSeenDuringJob = false, jobLabelSeen = false, requested = false;
    int ticksDuringJob = 0;
    QTimer watcher;
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, [&] {
      if (!App().Engine.Running) return;
      ++ticksDuringJob;
      hideSeenDuringJob |= m->btclose->isVisible() && !LogLines().contains(QStringLiteral("All Job Done"));
      jobLabelSeen |= m->lbjob->isVisible();
      if (!requested && LogLines().contains(QStringLiteral("apply pattern"))) {
        requested = true;
        App().RequestRender();  // waits for the running job
        m->Timer1Timer();       // a tick during the job starts nothing
        QVERIFY(App().RenderRequested);
      }
    });
    watcher.start();
    QStringList hideAtMessage;
    dialogs.onMessage = [&](const auto& msg) {
      hideAtMessage << msg.text + (m->btclose->isVisible() ? " shown" : " hidden");
    };
    m->Timer1Timer();
    QVERIFY(m->LastJobSucceeded());
    QVERIFY(ticksDuringJob > 0);
    QVERIFY(requested);
    QVERIFY(!hideSeenDuringJob);
    QVERIFY(jobLabelSeen);
    QVERIFY(!m->lbjob->isVisible());
    QCOMPARE(hideAtMessage, QStringList{"Mosaic Created shown"});
    QCOMPARE(dialogs.messages.back().caption, QStringLiteral("Done"));
    QCOMPARE(dialogs.openedFolders, QStringList{QString::fromStdString(zb8.parent_path().string())});
    QVERIFY(App().Overview->isVisible());
    QCOMPARE(m->RenderCellImgList->count(), int(studio->Photos.size()));

    const QStringList lines = LogLines();
    const QStringList head = lines.mid(0, 8);
    QCOMPARE(head, (QStringList{"Processing Project: " + QString::fromStdString(App().Engine.Project.Projectname),
                                "Init render.............Done", "Init MainImage.............Done",
                                "Step1 -- Init Canvas.............Done", "Step2 -- Background............Done",
                                "Step3 -- Rendering Mosaic ", "Initalize image lib.............Start",
                                "Initalize image lib.............Done"}));
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"Project Rendered", "All Job Done"}));
    QVERIFY(lines.indexOf("apply pattern") < lines.indexOf("============Project Saved============"));
    QCOMPARE(m->pbar->value() >= 0, true);

    // The request made during the job starts at the next tick, after it.
    QVERIFY(App().RenderRequested);
    QVERIFY(m->Timer1->isActive());
    watcher.stop();
    // What the status bar says of a cell goes when a job builds the cells
    // anew, whoever asked for it (here not the main window's "Load").
    program->MainWindow().SetStatusText(3, QStringLiteral("file name: a photo of the last layout.jpg"));
    QTRY_VERIFY_WITH_TIMEOUT(!App().RenderRequested && !App().Engine.Running && dialogs.messages.size() == 2, 10000);
    QCOMPARE(dialogs.messages.back().text, QStringLiteral("Mosaic Loaded"));
    QCOMPARE(LogLines().mid(LogLines().size() - 2), (QStringList{"Project Loaded", "All Job Done"}));
    QVERIFY(program->MainWindow().StatusText(3).isEmpty());
    QCOMPARE(m->pbar->value(), 100);  // a job that went through ends with a full bar
    QCOMPARE(m->pbar->text(), QStringLiteral("100%"));
    zb::test::GrabIfAsked(*m, "render_monitor");
  }

  void loadDuringAJobWaitsForItsEnd() {
    const fs::path first = studio->CreateProject();
    const fs::path second = studio->CreateProject();
    QVERIFY(first != second);
    QVERIFY(program->MainWindow().OpenProject(first, true));
    bool loaded = false;
    QTimer watcher;
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, [&] {
      if (!App().Engine.Running || loaded) return;
      loaded = true;
      program->MainWindow().OpenProject(second, true);
      // The running job keeps its project.
      QCOMPARE(App().Engine.Project.Projectpath, first.parent_path().string());
    });
    watcher.start();
    m->Timer1Timer();
    watcher.stop();
    QVERIFY(loaded);
    QVERIFY(m->LastJobSucceeded());
    QCOMPARE(App().Engine.Project.Projectpath, second.parent_path().string());
    QVERIFY(App().RenderRequested);
  }

  void failingStepLeavesTheErrorAndHide() {
    const fs::path zb8 = studio->CreateProject();
    QVERIFY(program->MainWindow().OpenProject(zb8, true));
    fs::remove_all(zb8.parent_path());
    m->Timer1Timer();
    QVERIFY(!m->LastJobSucceeded());
    QVERIFY(LogLines().back().startsWith(QStringLiteral("Error: ")));
    QVERIFY(m->pbar->value() < 100);  // the bar stays where the job stopped
    QCOMPARE(m->pbar->text(), QStringLiteral("Stopped at %1%").arg(m->pbar->value()));
    // A long error line wraps instead of running past the window's edge.
    QCOMPARE(m->rendermemo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(m->isVisible());
    QVERIFY(m->btclose->isVisible());
    QVERIFY(dialogs.messages.isEmpty());
    m->btclose->click();
    QVERIFY(!m->isVisible());
  }
};

QTEST_MAIN(TestRenderMonitor)
#include "test_render_monitor.moc"
