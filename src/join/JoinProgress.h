#pragma once

#include <QString>
#include <cstdint>

#include "base/Procedure.h"
#include "join/JoinHost.h"

namespace calvenor {

// Reads entry `index` and shows it as the current one: its share of the list as the progress
// value and "Processing: <name>" as the caption, between two checkpoints. The three steps are
// numbered `first_step`, `first_step` + 2 and `first_step` + 4; a step that fails is reported
// and the others still run. Returns the entry's text (empty when it could not be read).
QString ShowEntryProgress(int index, int first_step, JoinSource& source, JoinSink& sink,
                          Procedure& procedure);

// The caption shown while line `line` of a file is written: "Processing string <line> in file
// <file_name>".
QString ProcessingCaption(std::int64_t line, const QString& file_name);

}  // namespace calvenor
