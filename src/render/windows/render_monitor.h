// SPDX-License-Identifier: GPL-3.0-or-later
// The Render Progress Monitor: a request sets RenderRequested and enables
// Timer1; the tick runs the render job on the user-interface thread, with
// the job's log, progress and index label shown here and pending events
// processed between cells. A request made while a job runs waits and
// starts when that job has ended. During a job "Stop" stands where "Hide"
// stands after it: it ends the job at its next pause between items.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <optional>
#include <string>

#include "gui/windows/zorbel_shared.h"
#include "render/render_job.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace zb {

class Tfrendermonitor : public QDialog, public TRenderEvents {
  Q_OBJECT

 public:
  explicit Tfrendermonitor(TZorbelShared& app, QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QLabel* lbjob;
  QPlainTextEdit* rendermemo;
  QProgressBar* pbar;
  QListWidget* RenderCellImgList;
  QPlainTextEdit* memostat;
  QLabel* Label3;
  QPushButton* btclose;  // "Hide"
  QPushButton* btstop;   // "Stop", shown during a job
  QTimer* Timer1;

  // The pause before the final message of a job; tests shorten it.
  std::optional<int> PauseMilliseconds;

  // Sets RenderRequested and enables Timer1.
  void RequestRender();
  void Timer1Timer();
  void btcloseClick();
  // Asks the running job to stop.
  void btstopClick();
  // The result of the last job (false after a failing step).
  bool LastJobSucceeded() const { return lastOk_; }

  // What the job reports.
  void JobStarted() override;
  void ShowHideButton(bool visible) override;
  void Progress(int percent) override;
  void Log(const std::string& line) override;
  void Yield() override;
  void ShowJobLabel(bool visible) override;
  bool JobLabelVisible() const override;
  void SetJobLabel(const std::string& text) override;
  void CanvasSized(int width, int height) override;
  void RefreshView(const TBitmap32& canvas) override;
  void JobFinished(const std::string& message) override;
  void OpenProjectFolder(const std::filesystem::path& folder) override;
  void ShowOverview() override;
  void Pause(int milliseconds) override;

 protected:
  void closeEvent(QCloseEvent*) override;
  void reject() override;

 private:
  TZorbelShared& app_;
  bool lastOk_ = true;
  std::optional<int> failedAt_;  // the bar when the job's "Error: " line came
  QElapsedTimer sinceEvents_;  // time since pending events were last processed
};

}  // namespace zb
