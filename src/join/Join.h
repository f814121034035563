#pragma once

#include <QStringList>

#include "base/Procedure.h"
#include "fs/OutputTarget.h"
#include "join/CsvOptions.h"
#include "join/JoinHost.h"
#include "join/JoinTuning.h"
#include "join/TextFiles.h"

namespace calvenor {

// What a join works with for one run of the command, whatever its direction.
struct JoinContext {
  JoinSource& source;     // the list and the separator, read live
  JoinSink& sink;         // failures, progress and messages
  Procedure& procedure;   // the Start Joining command's numbered steps
  OutputTarget& target;   // where the result goes
  TextFiles& text_files;  // the encoding class that carries over between runs
  JoinTuning tuning;      // sizes and pacing
  CsvOptions csv;         // read once when the run starts
  JoinNotes& notes;       // what the join found worth telling, though it went on
};

// A join of the listed files in one direction. The command makes one for a run and asks it the
// same things whatever its direction.
class Join {
 public:
  virtual ~Join() = default;

  // Joins every entry into the target's output, reporting failures on the way; false when the
  // output could not be written (reported). A Stop passes out.
  virtual bool Run() = 0;
  // After a Stop: closes the output, keeping what was written; the target decides whether it
  // stays.
  virtual void Abandon() noexcept = 0;
  // Files that could be opened and read from.
  virtual int files_read() const = 0;
  // The entries that could not be read, or not to their end (each reported), in the order the
  // failures came.
  virtual const QStringList& unread_inputs() const = 0;
  // Failures reported through a procedure of the join's own; those reported in the command's
  // steps are counted by the command's procedure.
  virtual int failures() const { return 0; }
};

}  // namespace calvenor
