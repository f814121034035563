#pragma once

#include <atomic>
#include <optional>

#include "base/Procedure.h"
#include "fs/OutputTarget.h"
#include "join/JoinHost.h"
#include "join/JoinTuning.h"
#include "join/TextFiles.h"

namespace calvenor {

inline constexpr char kOutputFileName[] = "joined.csv";
inline constexpr char kIdleProgressText[] = "Progress Bar";
inline constexpr char kDoneMessage[] = "Done.";
inline constexpr char kNoFilesMessage[] = "No files added.";
inline constexpr char kNoFolderMessage[] = "Folder does not exist. Please select another folder.";
inline constexpr char kStandardInputTwiceMessage[] =
    "Standard input (-) can be joined only once. Remove the other - from the list.";

// How a run of the command ended.
enum class JoinOutcome {
  kAlreadyRunning,  // a join was running; nothing happened
  kRefused,         // a refusal message was shown; no file was touched
  kDone,            // "Done." was shown (failures may have been reported on the way)
  kStopped,         // the output could not be written; the failure was reported
  kCancelled,       // the host cancelled at a checkpoint
  kOutputClosed,    // the reader of the output stream went away; nothing was reported
};

struct JoinResult {
  JoinOutcome outcome = JoinOutcome::kDone;
  int failures = 0;  // error reports shown during the run
};

// The Start Joining command. One object lives as long as its front end: it holds the
// JoinRunning guard and the text-file state whose encoding class carries over between runs.
class JoinCommand {
 public:
  // Runs the command to its end, reading `source` and telling `sink`. Safe to call from any
  // thread; a call made while another runs returns kAlreadyRunning at once.
  JoinResult StartJoining(JoinSource& source, JoinSink& sink);

  // The sizes and pacing the engine works with (tests set small ones); set only while no join
  // runs.
  void SetTuning(const JoinTuning& tuning) { tuning_ = tuning; }

 private:
  // Steps 106 to 116: where the join writes, or nothing and `refusal` says why.
  std::optional<OutputTarget> ChooseTarget(JoinSource& source, Procedure& procedure,
                                           QString& refusal);
  // Appends the listed files one after another; false when the output failed (reported). The
  // append's own failures are counted into `append_failures` however it ends.
  // Inputs that failed go to `summary`; `files_read` is how many files could be read.
  bool AppendVertically(JoinSource& source, JoinSink& sink, Procedure& procedure,
                        OutputTarget& target, JoinNotes& notes, JoinSummary& summary,
                        int& append_failures, int& files_read);
  // Steps 120 to 142 and 118: joins in the source's direction, then puts the finished output in
  // place; false when the output failed or nothing could be read (reported). A stop passes out.
  bool JoinAndCommit(JoinSource& source, JoinSink& sink, Procedure& procedure, OutputTarget& target,
                     JoinNotes& notes, JoinSummary& summary, int& append_failures);

  std::atomic<bool> join_running_{false};
  JoinTuning tuning_;
  TextFiles text_files_;
};

// The plain message for a list that names the output file itself.
QString OutputListedMessage(const QString& output_path);
// The plain message for an input that is not UTF-8 text when the output is to start with a
// UTF-8 mark.
QString NotUtf8Message(const QString& path);

}  // namespace calvenor
