// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_progress.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace zb::cli {

namespace {

// Turns step counts into progress text. Stage opens a count and Step advances it, while Draw
// formats and writes the line; a full count, Finish or the next Stage closes it. open_ keeps Step
// and Finish from drawing without a stage, and Stage refuses counts below one, so Draw can divide
// by steps_. lastDraw_ is shared by Draw and ClearLine to space out redraws.
constexpr int kBarWidth = 24;
constexpr int kNameWidth = 19;
// The terminal line is redrawn at most this often, and not this soon after a
// log line, so that a log line passing through a slower pipe (tee) reaches
// the terminal before the bar is drawn again.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

TStageProgress::TStageProgress(std::ostream& out, bool terminal, TProgressShow show, TClock clock)
    : out_(out),
      terminal_(terminal),
      shown_(show == TProgressShow::Always || (show == TProgressShow::Auto && terminal)),
      clock_(std::move(clock)) {}

TStageProgress::~TStageProgress() {
  if (drawn_) out_ << '\n' << std::flush;
}

std::string TStageProgress::Duration(double seconds) {
  // Rounds to the nearest second and treats negative times as zero: 59.6 becomes 60 and reads
  // "1:00".
  const long long s = seconds < 0 ? 0 : (long long)(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

double TStageProgress::Elapsed() const {
  return std::chrono::duration<double>(clock_() - start_).count();
}

void TStageProgress::Stage(const std::string& name, std::int64_t steps) {
  Finish();
  if (!shown_ || steps <= 0) return;
  name_ = name;
  steps_ = steps;
  done_ = 0;
  tenths_ = 0;
  open_ = true;
  start_ = clock_();
  if (terminal_) Draw(false);
}

void TStageProgress::Step(std::int64_t done) {
  if (!open_) return;
  done_ = std::clamp<std::int64_t>(done, 0, steps_);
  // Reaching the full count closes the stage here, so a later Finish does not print the closing
  // line twice.
  if (done_ == steps_) {
    Draw(true);
    open_ = false;
    return;
  }
  if (terminal_) {
    if (clock_() - lastDraw_ >= kRedrawEvery) Draw(false);
  } else if (done_ * 10 / steps_ > tenths_) {
    // Several tenths passed in one step give one line: 9 of 40 yields 90 / 40 = 2.
    tenths_ = int(done_ * 10 / steps_);
    Draw(false);
  }
}

void TStageProgress::ClearLine() {
  if (!drawn_) return;
  out_ << "\r\033[K" << std::flush;
  drawn_ = false;
  lastDraw_ = clock_();
}

void TStageProgress::Finish() {
  if (!open_) return;
  Draw(true);
  open_ = false;
}

void TStageProgress::Draw(bool final) {
  const double elapsed = Elapsed();
  std::string line = name_;
  if (terminal_) {
    line.resize(std::max<std::size_t>(line.size(), kNameWidth), ' ');
    // Integer division rounds down: 25 of 50 steps fill 25 * 24 / 50 = 12 places.
    const int filled = int(done_ * kBarWidth / steps_);
    line += '[' + std::string(std::size_t(filled), '#') +
            std::string(std::size_t(kBarWidth - filled), '.') + "] ";
  } else {
    line += ": ";
  }
  const std::string total = std::to_string(steps_);
  std::string count = std::to_string(done_);
  if (terminal_) count.insert(0, total.size() - std::min(total.size(), count.size()), ' ');
  line += count + " / " + total;
  if (final) {
    line += "  done in " + Duration(elapsed);
  } else {
    line += "  " + Duration(elapsed) + " elapsed";
    // Assumes a steady pace: 10 s for 20 of 50 steps leaves 10 * 30 / 20 = 15 s. At zero steps
    // there is no pace to divide by.
    if (done_ > 0) line += ", " + Duration(elapsed * double(steps_ - done_) / double(done_)) + " left";
  }
  if (terminal_) {
    out_ << "\r\033[K" << line;
    if (final) out_ << '\n';
    drawn_ = !final;
  } else {
    out_ << line << '\n';
  }
  out_ << std::flush;
  lastDraw_ = clock_();
}

}  // namespace zb::cli
