// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/windows/render_monitor.h"

#include <QCloseEvent>
#include <algorithm>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "gui/windows/gui_support.h"
#include "gui/windows/zorbel_dialogs.h"

namespace zb {

Tfrendermonitor::Tfrendermonitor(TZorbelShared& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      app_(app) {
  setObjectName(QStringLiteral("frendermonitor"));
  setWindowTitle(QStringLiteral("Render Progress Monitor"));
  setModal(false);
  setFixedSize(398, 325);

  Label1 = MakeNamed<QLabel>(this, "Label1", 8, 8, 380, 17);
  Label1->setText(QStringLiteral("Finished Mosaic Projects   1 of  1"));
  Label2 = MakeNamed<QLabel>(this, "Label2", 8, 32, 90, 17);
  Label2->setText(QStringLiteral("Current Step: "));
  lbjob = MakeNamed<QLabel>(this, "lbjob", 100, 32, 288, 17);
  lbjob->hide();
  rendermemo = MakeNamed<QPlainTextEdit>(this, "rendermemo", 8, 56, 382, 185);
  rendermemo->setReadOnly(true);
  rendermemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);  // long paths stay readable
  pbar = MakeNamed<QProgressBar>(this, "pbar", 8, 250, 382, 20);
  pbar->setRange(0, 100);
  pbar->setValue(0);
  RenderCellImgList = MakeNamed<QListWidget>(this, "RenderCellImgList", 8, 56, 100, 60);
  RenderCellImgList->hide();
  memostat = MakeNamed<QPlainTextEdit>(this, "memostat", 120, 56, 100, 60);
  memostat->hide();
  Label3 = MakeNamed<QLabel>(this, "Label3", 8, 280, 60, 17);
  Label3->hide();
  btclose = MakeNamed<QPushButton>(this, "btclose", 161, 288, 75, 25);
  btclose->setText(QStringLiteral("Hide"));
  connect(btclose, &QPushButton::clicked, this, &Tfrendermonitor::btcloseClick);
  btstop = MakeNamed<QPushButton>(this, "btstop", 161, 288, 75, 25);
  btstop->setText(QStringLiteral("Stop"));
  btstop->hide();
  connect(btstop, &QPushButton::clicked, this, &Tfrendermonitor::btstopClick);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &Tfrendermonitor::Timer1Timer);

  app_.OnRenderRequested = [this] { Timer1->start(); };
  CentreOnScreen(*this);
}

void Tfrendermonitor::RequestRender() { app_.RequestRender(); }

void Tfrendermonitor::Timer1Timer() {
  if (!app_.RenderRequested) {
    Timer1->stop();
    return;
  }
  // A job is running (this tick comes from its event processing): the
  // request waits for the next tick after the job.
  if (app_.Engine.Running) return;
  app_.RenderRequested = false;
  Timer1->stop();
  failedAt_.reset();
  app_.CellTools.ReleaseMatcher();
  lastOk_ = RunRenderJob(app_.Engine, *this);
  // The bar ends full after a job that went through, and where the job
  // stopped after a failing step, saying so (a step can fail after its
  // progress is full, when its result is written).
  pbar->setValue(lastOk_ ? 100 : failedAt_.value_or(pbar->value()));
  pbar->setFormat(lastOk_ ? QStringLiteral("%p%") : QStringLiteral("Stopped at %p%"));
  emit app_.JobEnded(lastOk_);
  // A failed step leaves its "Error: " line in the log; the user can close
  // the monitor again.
  btstop->hide();
  if (!lastOk_) btclose->show();
  // The mosaic is shown: the keys go to its window (the monitor's owner),
  // whose view scrolls with them at once.
  if (lastOk_ && parentWidget() && parentWidget()->isVisible()) parentWidget()->activateWindow();
  app_.RunAfterJob();
  if (app_.RenderRequested) Timer1->start();
}

void Tfrendermonitor::btcloseClick() { hide(); }

void Tfrendermonitor::btstopClick() {
  if (!app_.Engine.Running) return;
  app_.Engine.StopRequested = true;
  btstop->setEnabled(false);  // until the job has seen it
}

void Tfrendermonitor::JobStarted() {
  ShowAndRaise(*this);
  pbar->setFormat(QStringLiteral("%p%"));
  rendermemo->clear();
  lbjob->hide();
  QStringList files;
  files.reserve(qsizetype(app_.Engine.RenderCellImgList.size()));
  for (const std::string& file : app_.Engine.RenderCellImgList) files << QString::fromLocal8Bit(file);
  RenderCellImgList->clear();
  RenderCellImgList->addItems(files);
  emit app_.JobStarted();
}

void Tfrendermonitor::ShowHideButton(bool visible) {
  btclose->setVisible(visible);
  btstop->setVisible(!visible);
  btstop->setEnabled(true);
}

void Tfrendermonitor::Progress(int percent) { pbar->setValue(std::clamp(percent, 0, 100)); }

void Tfrendermonitor::Log(const std::string& line) {
  const QString text = QString::fromLocal8Bit(line);
  if (!failedAt_ && text.startsWith(QLatin1String("Error: "))) failedAt_ = pbar->value();
  rendermemo->appendPlainText(text);
  emit app_.LogLine(text);
}

void Tfrendermonitor::Yield() {
  // Between cells: often enough that the windows answer at once, seldom
  // enough that a job of many small cells does not spend its time here.
  if (sinceEvents_.isValid() && sinceEvents_.elapsed() < 10) return;
  QCoreApplication::processEvents();
  sinceEvents_.start();
}

void Tfrendermonitor::ShowJobLabel(bool visible) {
  lbjob->setVisible(visible);
  sinceEvents_.invalidate();  // shown at the next pause between items
}

bool Tfrendermonitor::JobLabelVisible() const { return lbjob->isVisible(); }

void Tfrendermonitor::SetJobLabel(const std::string& text) {
  lbjob->setText(QString::fromLocal8Bit(text));
}

void Tfrendermonitor::CanvasSized(int width, int height) { emit app_.CanvasSized(width, height); }

void Tfrendermonitor::RefreshView(const TBitmap32&) { emit app_.CanvasChanged(); }

// A stop asked for after the last pause (the program is quitting) leaves
// out the message and the folder.
void Tfrendermonitor::JobFinished(const std::string& message) {
  if (app_.Engine.StopRequested) return;
  pbar->setValue(100);  // the job is done: the bar says so before the message
  // Over the window that owns the monitor (the main window).
  app_.Dialogs->ShowMessage(parentWidget(), QString::fromLocal8Bit(message), QStringLiteral("Done"));
}

void Tfrendermonitor::OpenProjectFolder(const std::filesystem::path& folder) {
  if (app_.Engine.StopRequested) return;
  app_.Dialogs->ShowFolder(parentWidget(), FromPath(folder));
}

// Beside the mosaic, leaving the keyboard where it is.
void Tfrendermonitor::ShowOverview() { app_.ShowOverview(false); }

void Tfrendermonitor::Pause(int milliseconds) {
  const int ms = PauseMilliseconds.value_or(milliseconds);
  if (ms <= 0) return;
  // The window stays responsive while it waits.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void Tfrendermonitor::closeEvent(QCloseEvent* e) {
  // Only "Hide" closes the monitor, and not while a job runs.
  if (app_.Engine.Running)
    e->ignore();
  else
    QDialog::closeEvent(e);
}

void Tfrendermonitor::reject() {
  if (!app_.Engine.Running) QDialog::reject();
}

}  // namespace zb
