// SPDX-License-Identifier: GPL-3.0-or-later
// The progress of zorbel-cli on standard error, as image tools show it: on a
// terminal one line per stage with its name, a bar, the count, the time
// taken and the time left, fitted to the terminal's width, redrawn in place
// and ended with the stage's time;
// elsewhere (a log file, a pipe) nothing unless asked for, and then a plain
// line at every tenth of a stage.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace zb::cli {

// --progress, --quiet or neither.
enum class TProgressShow { Auto, Always, Never };

class TStageProgress {
 public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;

  // `terminal`: `out` is a terminal. Auto shows progress on a terminal only.
  // `columns`: the terminal's width; 0 asks the terminal of standard error
  // at every drawing (TerminalColumns).
  TStageProgress(std::ostream& out, bool terminal, TProgressShow show,
                 TClock clock = std::chrono::steady_clock::now, int columns = 0);
  // A line left open (the operation failed) is ended, so that the error
  // message that follows starts a line of its own.
  ~TStageProgress();
  TStageProgress(const TStageProgress&) = delete;
  TStageProgress& operator=(const TStageProgress&) = delete;

  bool Shown() const { return shown_; }

  // A stage of `steps` items begins; the one before, if still open, ends
  // where it got to. A stage of no steps shows nothing.
  void Stage(const std::string& name, std::int64_t steps);
  void Step(std::int64_t done);
  // Clears the line being redrawn, before a log line is written: the two
  // never share a line.
  void ClearLine();
  // Ends an open stage where it got to.
  void Finish();

  // Times as the line shows them: "0:07", "12:30", "1:02:03".
  static std::string Duration(double seconds);

  // The line drawn on a terminal of `columns` columns: shorter than that, so
  // that it never wraps (a redraw clears one row only). Where the whole line
  // does not fit, the bar is shortened first, then the elapsed time is
  // dropped, then the time left, then the bar; a name that still does not
  // fit is cut.
  static std::string TerminalLine(const std::string& name, std::int64_t done, std::int64_t steps,
                                  double elapsed, bool final, int columns);
  // The width of the terminal on `fd` (TIOCGWINSZ), else $COLUMNS, else 80.
  static int TerminalColumns(int fd);

 private:
  void Draw(bool final);
  double Elapsed() const;

  std::ostream& out_;
  const bool terminal_;
  const bool shown_;
  TClock clock_;
  const int columns_;
  std::string name_;
  std::int64_t steps_ = 0, done_ = 0;
  bool open_ = false;       // a stage is counting
  bool drawn_ = false;      // the terminal line holds the stage's line
  int tenths_ = 0;          // plain lines written so far in this stage
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

}  // namespace zb::cli
