// SPDX-License-Identifier: GPL-3.0-or-later
// The progress lines of zorbel-cli, with a clock the test moves: on a
// terminal one line per stage redrawn in place and ended with the stage's
// time; elsewhere nothing unless asked, and then plain lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>

#include "cli/cli_progress.h"

namespace zb::cli {
namespace {

using namespace std::chrono_literals;

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  TStageProgress::TClock Clock() {
    return [this] { return now; };
  }
};

TEST(CliProgress, TerminalRedrawsOneLinePerStageAndEndsItWithItsTime) {
  FakeClock clock;
  std::ostringstream out;
  {
    TStageProgress p(out, true, TProgressShow::Auto, clock.Clock());
    p.Stage("Indexing photos", 10);
    clock.now += 2s;
    p.Step(4);
    clock.now += 10ms;
    p.Step(5);  // too soon after the last drawing: not drawn
    clock.now += 1s;
    p.ClearLine();  // a log line comes
    clock.now += 3s;
    p.Step(10);
    p.Stage("Matching cells", 0);  // nothing to count: no line
    p.Stage("Drawing cells", 3);
    p.Step(1);
  }
  const std::string bar0 = "[........................]";
  const std::string bar4 = "[#########...............]";
  const std::string bar10 = "[########################]";
  EXPECT_EQ(out.str(),
            "\r\033[KIndexing photos    " + bar0 + "  0 / 10  0:00 elapsed" +
                "\r\033[KIndexing photos    " + bar4 + "  4 / 10  0:02 elapsed, 0:03 left" +
                "\r\033[K" +  // cleared for the log line
                "\r\033[KIndexing photos    " + bar10 + " 10 / 10  done in 0:06\n" +
                "\r\033[KDrawing cells      " + bar0 + " 0 / 3  0:00 elapsed" +
                "\n");  // left open at the end: its line is ended
}

TEST(CliProgress, ElsewhereNothingUnlessAskedThenPlainLines) {
  FakeClock clock;
  std::ostringstream none, asked, quiet;
  for (auto [out, show, terminal] :
       {std::tuple{&none, TProgressShow::Auto, false}, std::tuple{&asked, TProgressShow::Always, false},
        std::tuple{&quiet, TProgressShow::Never, true}}) {
    TStageProgress p(*out, terminal, show, clock.Clock());
    EXPECT_EQ(p.Shown(), out == &asked);
    p.Stage("Indexing photos", 20);
    for (int i = 1; i <= 20; ++i) {
      clock.now += 1s;
      p.Step(i);
      p.ClearLine();
    }
    p.Stage("Drawing cells", 5);
    p.Step(2);
    p.Finish();
  }
  EXPECT_EQ(none.str(), "");
  EXPECT_EQ(quiet.str(), "");
  const std::string text = asked.str();
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find('\033'), std::string::npos);
  EXPECT_NE(text.find("Indexing photos: 2 / 20  0:02 elapsed, 0:18 left\n"), std::string::npos);
  EXPECT_NE(text.find("Indexing photos: 18 / 20  0:18 elapsed, 0:02 left\n"), std::string::npos);
  EXPECT_NE(text.find("Indexing photos: 20 / 20  done in 0:20\nDrawing cells: 2 / 5"),
            std::string::npos);
  // One line per tenth, then the end of the stage; the stage left early ends where it got to.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9 + 1 + 1 + 1);
  EXPECT_NE(text.find("Drawing cells: 2 / 5  done in 0:00\n"), std::string::npos);
}

// The terminal line never reaches the last column: the bar shrinks first,
// then the elapsed time goes, then the time left, then the bar.
TEST(CliProgress, TheTerminalLineFitsTheWidth) {
  struct TCase {
    int Columns;
    std::int64_t Done, Steps;
    const char* Line;
  };
  const TCase cases[] = {
      {120, 612, 1225, "Matching cells     [###########.............]  612 / 1225  0:12 elapsed, 0:12 left"},
      {120, 61200, 122500, "Matching cells     [###########.............]  61200 / 122500  0:12 elapsed, 0:12 left"},
      {80, 612, 1225, "Matching cells     [##########...........]  612 / 1225  0:12 elapsed, 0:12 left"},
      {80, 6120, 12250, "Matching cells     [#########..........]  6120 / 12250  0:12 elapsed, 0:12 left"},
      {80, 61200, 122500, "Matching cells     [########.........]  61200 / 122500  0:12 elapsed, 0:12 left"},
      {60, 612, 1225, "Matching cells     [#######........]  612 / 1225  0:12 left"},
      {60, 61200, 122500, "Matching cells     [#####......]  61200 / 122500  0:12 left"},
      {50, 612, 1225, "Matching cells     [#######.........]  612 / 1225"},
      {40, 612, 1225, "Matching cells 612 / 1225"},
      {40, 6120, 12250, "Matching cells 6120 / 12250"},
      {40, 61200, 122500, "Matching cells 61200 / 122500"},
      {20, 61200, 122500, "Matc 61200 / 122500"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Columns);
    const std::string line = TStageProgress::TerminalLine("Matching cells", c.Done, c.Steps, 12.0, false, c.Columns);
    EXPECT_EQ(line, c.Line);
    EXPECT_LT(int(line.size()), c.Columns);
  }
  // Every width from 1 to 130, every count from 1 to 6 digits, running and done.
  for (int columns = 1; columns <= 130; ++columns)
    for (std::int64_t steps = 9; steps <= 999999; steps = steps * 10 + 9)
      for (const bool final : {false, true}) {
        const std::string line = TStageProgress::TerminalLine("Indexing photos", steps / 3, steps, 75, final, columns);
        ASSERT_LT(int(line.size()), std::max(columns, 2)) << columns << " " << steps << " " << line;
      }
  EXPECT_EQ(TStageProgress::TerminalLine("Indexing photos", 10, 10, 6, true, 80),
            "Indexing photos    [########################] 10 / 10  done in 0:06");
}

TEST(CliProgress, DurationsReadAsClockTimes) {
  EXPECT_EQ(TStageProgress::Duration(0), "0:00");
  EXPECT_EQ(TStageProgress::Duration(7.4), "0:07");
  EXPECT_EQ(TStageProgress::Duration(750), "12:30");
  EXPECT_EQ(TStageProgress::Duration(3723), "1:02:03");
  EXPECT_EQ(TStageProgress::Duration(-1), "0:00");
}

}  // namespace
}  // namespace zb::cli
