/*
 * Checks what Terminal writes to a stream. Each draw of the progress bar or spinner is led by a
 * carriage return and an erase-line sequence, and the line is cleared again before a final
 * message. Redraws are held back by an interval, and quiet mode prints only refusals.
 */
#include <gtest/gtest.h>

#include "cli/CliRun.h"
#include "cli/Terminal.h"

namespace calvenor {
namespace {

using testing::DrainAndClose;

// Carriage return followed by the ANSI sequence that erases to the end of the line; it starts
// every redraw and every clear.
constexpr char kClear[] = "\r\x1b[K";

// An interval of zero lets every change redraw at once, so each step of a test shows up in the
// output.
TerminalStyle Drawing(std::chrono::steady_clock::duration interval = {}) {
  TerminalStyle style;
  style.progress = true;
  style.redraw_interval = interval;
  return style;
}

TEST(TerminalTest, BarCountsFilesAndIsClearedBeforeAMessage) {
  std::FILE* err = std::tmpfile();
  {
    Terminal terminal(err, Drawing());
    terminal.SetProgressValue(50.0);
    terminal.SetProgressText(QStringLiteral("Processing: a.csv"));
    terminal.Refuse(QStringLiteral("No files added."));
  }
  // At 50% the 30-cell bar has 15 '#' cells, and the percentage is padded to three places ("50"
  // shows as " 50").
  EXPECT_EQ(DrainAndClose(err), std::string(kClear) +
                                    "[###############               ]  50%  Processing: a.csv" +
                                    kClear + "calvenor-join: No files added.\n");
}

// Rows of a horizontal join have no known total: a spinner turns beside the engine's caption.
TEST(TerminalTest, SpinnerTurnsBesideTheCaption) {
  std::FILE* err = std::tmpfile();
  {
    Terminal terminal(err, Drawing());
    terminal.SetProgressForm(Terminal::ProgressForm::kSpinner);
    terminal.SetProgressText(QStringLiteral("Processing string 0 in file joined.csv"));
    terminal.Tick();
    // The caption changes after the last tick but is never drawn, because the next call prints
    // "Done." after a clear.
    terminal.SetProgressText(QStringLiteral("Progress Bar"));  // the run is over
    terminal.Done();
  }
  EXPECT_EQ(DrainAndClose(err), std::string(kClear) + "| Processing string 0 in file joined.csv" +
                                    kClear + "/ Processing string 0 in file joined.csv" + kClear +
                                    "Done.\n");
}

TEST(TerminalTest, RedrawsAreSpacedAndQuietDrawsNothing) {
  std::FILE* spaced = std::tmpfile();
  {
    // With a one-hour interval only the first draw, at 0%, gets through. The 100 value changes are
    // all skipped, and the final clear is written when the block ends.
    Terminal terminal(spaced, Drawing(std::chrono::hours(1)));
    terminal.SetProgressText(QStringLiteral("Processing: a.csv"));
    for (int i = 1; i <= 100; ++i) terminal.SetProgressValue(i);
  }
  EXPECT_EQ(
      DrainAndClose(spaced),
      std::string(kClear) + "[                              ]   0%  Processing: a.csv" + kClear);

  std::FILE* quiet = std::tmpfile();
  {
    TerminalStyle style = Drawing();
    style.quiet = true;
    Terminal terminal(quiet, style);
    terminal.SetProgressValue(50.0);
    terminal.SetProgressText(QStringLiteral("Processing: a.csv"));
    terminal.Done();
    terminal.Refuse(QStringLiteral("No files added."));
  }
  // In quiet mode nothing is drawn and "Done." is not printed, but a refusal still appears with
  // the program prefix.
  EXPECT_EQ(DrainAndClose(quiet), "calvenor-join: No files added.\n");
}

}  // namespace
}  // namespace calvenor
