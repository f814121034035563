/*
 * Adapts the engine's host interface to the terminal: progress, notes, refusals and failures
 * become terminal output, and checkpoints poll a process-wide stop flag. The flag is file-level
 * rather than a member, so the static RequestStop can set it without any instance, and ResetStop
 * clears it before a new run.
 */
#include "cli/CliHost.h"

#include <atomic>

#include "join/JoinCommand.h"

namespace calvenor {

namespace {

std::atomic<bool> stop_requested{false};

}  // namespace

CliHost::CliHost(QStringList entries, JoinDirection direction, SeparatorChoice separator,
                 QString output_folder, Terminal& terminal)
    : entries_(std::move(entries)),
      direction_(direction),
      separator_(std::move(separator)),
      output_folder_(std::move(output_folder)),
      terminal_(terminal) {
  // Vertical progress counts whole files; the rows of a horizontal join have no known total.
  terminal_.SetProgressForm(direction == JoinDirection::kHorizontal
                                ? Terminal::ProgressForm::kSpinner
                                : Terminal::ProgressForm::kBar);
}

void CliHost::RequestStop() { stop_requested.store(true); }

bool CliHost::StopRequested() { return stop_requested.load(); }

void CliHost::ResetStop() { stop_requested.store(false); }

// Ticking first keeps the display moving at each checkpoint; false tells the engine to stop.
bool CliHost::Checkpoint() {
  terminal_.Tick();
  return !stop_requested.load();
}

void CliHost::ShowMessage(const QString& text) {
  // The done message is recognised by its exact text and goes through Done, which a quiet terminal
  // suppresses; any other text is printed as a refusal.
  if (text == QLatin1String(kDoneMessage)) {
    terminal_.Done();
  } else {
    terminal_.Refuse(text);
  }
}

void CliHost::ShowNotes(const JoinNotes& notes) {
  for (const JoinNotes::HeaderDiffers& note : notes.header_differs) {
    QString line = note.file + QStringLiteral(": header differs from ") + note.first;
    if (!note.columns.isEmpty()) {
      line +=
          QStringLiteral(" (") + note.columns + QStringLiteral("); --union aligns columns by name");
    }
    terminal_.Note(line);
  }
  for (const QString& file : notes.unclosed_quote) {
    terminal_.Note(file +
                   QStringLiteral(": a quoted field is not closed at the end of the file; its last "
                                  "record ends there"));
  }
}

}  // namespace calvenor
