// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace zb::cli {

namespace {

// Shows the progress of a running job as one redrawn line on a terminal, or as separate plain
// lines elsewhere. Stage opens a stage after closing the one before, Step updates the count and
// decides whether a drawing is due, and the last step or Finish writes the closing line. Draw
// writes the stage's line and takes its terminal form from TerminalLine. The flag open_ makes late
// calls harmless, and drawn_ records that the cursor stands on an unfinished line.
constexpr int kBarWidth = 24;
constexpr int kLeastBar = 8;  // a shorter bar says too little: the times go first
constexpr int kNameWidth = 19;
// The terminal line is redrawn at most this often, and not this soon after a
// log line, so that a log line passing through a slower pipe (tee) reaches
// the terminal before the bar is drawn again.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

TStageProgress::TStageProgress(std::ostream& out, bool terminal, TProgressShow show, TClock clock,
                               int columns)
    : out_(out),
      terminal_(terminal),
      shown_(show == TProgressShow::Always || (show == TProgressShow::Auto && terminal)),
      clock_(std::move(clock)),
      columns_(columns) {}

int TStageProgress::TerminalColumns(int fd) {
  winsize size{};
  // The call fails when fd is no terminal, and a terminal may report 0 columns; both cases go on
  // to COLUMNS.
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const int n = std::atoi(columns);
    if (n > 0) return n;
  }
  return 80;
}

std::string TStageProgress::TerminalLine(const std::string& name, std::int64_t done, std::int64_t steps,
                                         double elapsed, bool final, int columns) {
  const std::string total = std::to_string(steps);
  std::string count = std::to_string(done);
  // Pads the count to the width of the total, so the line does not shift as it grows.
  count.insert(0, total.size() - std::min(total.size(), count.size()), ' ');
  count += " / " + total;
  // The times, longest first.
  std::vector<std::string> tails;
  if (final) {
    tails = {"  done in " + Duration(elapsed), ""};
  } else {
    // Assumes the pace so far: 30 seconds for 25 of 100 leave 30 * 75 / 25 = 90, shown as 1:30.
    // With nothing done there is no estimate and no division by zero.
    const std::string left =
        done > 0 ? Duration(elapsed * double(steps - done) / double(done)) + " left" : std::string();
    tails = {"  " + Duration(elapsed) + " elapsed" + (left.empty() ? "" : ", " + left)};
    if (!left.empty()) tails.push_back("  " + left);
    tails.push_back("");
  }
  const int room = std::max(columns - 1, 1);  // the last column would wrap on some terminals
  std::string padded = name;
  padded.resize(std::max<std::size_t>(padded.size(), kNameWidth), ' ');
  for (const std::string& tail : tails) {
    // The 3 stands for the brackets and the space after them. At 80 columns, 600 of 1200 after 30
    // seconds leaves 79 - (19 + 3 + 11 + 25) = 21 places, with 600 * 21 / 1200 = 10 filled.
    const int bar = std::min<int>(kBarWidth, room - int(padded.size() + 3 + count.size() + tail.size()));
    if (bar < kLeastBar) continue;
    // Needs steps above 0, which Stage sees to.
    const int filled = int(done * bar / steps);
    return padded + '[' + std::string(std::size_t(filled), '#') + std::string(std::size_t(bar - filled), '.') +
           "] " + count + tail;
  }
  // No room for a bar: the name and the count, the name cut to fit.
  count.erase(0, count.find_first_not_of(' '));
  std::string line = name + " " + count;
  if (int(line.size()) > room)
    line = name.substr(0, std::size_t(std::max(0, room - int(count.size()) - 1))) + " " + count;
  return line.substr(0, std::size_t(room));
}

TStageProgress::~TStageProgress() {
  if (drawn_) out_ << '\n' << std::flush;
}

std::string TStageProgress::Duration(double seconds) {
  // Rounds to whole seconds, so 59.6 shows as 1:00.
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
  // Comes before the test, so that a stage of no steps still ends the one before.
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
  // The last step is drawn regardless of the redraw interval.
  if (done_ == steps_) {
    Draw(true);
    open_ = false;
    return;
  }
  if (terminal_) {
    if (clock_() - lastDraw_ >= kRedrawEvery) Draw(false);
  } else if (done_ * 10 / steps_ > tenths_) {
    // Stores the tenth reached: a jump from 5 to 35 of 100 writes one line and stores 3.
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
  if (terminal_) {
    const int columns = columns_ > 0 ? columns_ : TerminalColumns(2);
    out_ << "\r\033[K" << TerminalLine(name_, done_, steps_, elapsed, final, columns);
    if (final) out_ << '\n';
    // A final line has its newline already, so the destructor must not add another.
    drawn_ = !final;
  } else {
    std::string line = name_ + ": " + std::to_string(done_) + " / " + std::to_string(steps_);
    if (final)
      line += "  done in " + Duration(elapsed);
    else
      line += "  " + Duration(elapsed) + " elapsed" +
              (done_ > 0 ? ", " + Duration(elapsed * double(steps_ - done_) / double(done_)) + " left" : "");
    out_ << line << '\n';
  }
  out_ << std::flush;
  lastDraw_ = clock_();
}

}  // namespace zb::cli
