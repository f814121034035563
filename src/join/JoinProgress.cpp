/*
 * Reports a join's progress: it reads one list entry and shows its share and name as numbered
 * steps between checkpoints, and builds the caption for a line being written.
 */
#include "join/JoinProgress.h"

#include "fs/Paths.h"

namespace calvenor {

QString ShowEntryProgress(int index, int first_step, JoinSource& source, JoinSink& sink,
                          Procedure& procedure) {
  procedure.Checkpoint();
  QString path;
  procedure.Step(first_step, [&] { path = source.EntryText(index); });
  procedure.Step(first_step + 2, [&] {
    // Entry 3 of 4 gives 75.0. The count is read again here, so a list that grew meanwhile lowers
    // the share.
    sink.SetProgressValue(static_cast<double>(index) / source.EntryCount() * 100.0);
  });
  procedure.Step(first_step + 4, [&] {
    sink.SetProgressText(QStringLiteral("Processing: ") + FileNameOfPath(path));
  });
  procedure.Checkpoint();
  return path;
}

QString ProcessingCaption(std::int64_t line, const QString& file_name) {
  return QStringLiteral("Processing string ") + QString::number(line) +
         QStringLiteral(" in file ") + file_name;
}

}  // namespace calvenor
