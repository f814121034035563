#pragma once

#include <QString>
#include <chrono>
#include <cstdio>

#include "base/ErrorReport.h"

namespace calvenor {

inline constexpr char kProgramName[] = "calvenor-join";

// How calvenor-join talks on standard error.
struct TerminalStyle {
  bool quiet = false;         // nothing on success: no progress, no "Done."
  bool full_reports = false;  // failures as the full error report instead of one line
  bool progress = false;      // draw a progress line (standard error is a terminal)
  // The shortest time between two redraws of the progress line.
  std::chrono::steady_clock::duration redraw_interval = std::chrono::milliseconds(100);
};

// Standard error of calvenor-join in a terminal's habits: one line per failure or refusal,
// prefixed with the program's name, and one progress line that is redrawn in place and cleared
// before any message line.
class Terminal {
 public:
  // How the progress line shows the join's progress: a bar while whole files are counted, a
  // spinner beside the engine's caption where no total is known (the rows of a horizontal join).
  enum class ProgressForm { kBar, kSpinner };

  Terminal(std::FILE* err, TerminalStyle style);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // "calvenor-join: TEXT", for refusals and for the program's own failures.
  void Refuse(const QString& text);
  // "calvenor-join: TEXT", for a note on what was joined. Notes are not failures, but they tell
  // of output the user may not expect, so they are printed even when quiet.
  void Note(const QString& text) { Refuse(text); }
  // A failure the engine reported: one line with its description, or the full report.
  void Fail(const ErrorReport& report);
  // "Done.", unless quiet.
  void Done();

  void SetProgressForm(ProgressForm form) { form_ = form; }
  void SetProgressValue(double value);
  void SetProgressText(const QString& text);
  // Lets a spinner turn while the engine works without new figures.
  void Tick() { Draw(); }
  void ClearProgress();

 private:
  void PrintLine(const QString& text);
  void Draw();

  std::FILE* err_;
  TerminalStyle style_;
  ProgressForm form_ = ProgressForm::kBar;
  double value_ = 0;
  QString caption_;
  bool shown_ = false;
  int spin_ = 0;
  std::chrono::steady_clock::time_point next_draw_{};
};

}  // namespace calvenor
