#pragma once

#include <QString>
#include <string>
#include <vector>

#include "base/Procedure.h"
#include "join/JoinHost.h"
#include "join/LineReader.h"
#include "join/OutputWriter.h"
#include "join/Pacer.h"
#include "join/TextFiles.h"

namespace calvenor {

// Joins the listed files side by side: row j holds line j of every file that reaches it, joined
// by the separator, with nothing for the files that end earlier. The files are read together,
// a row at a time, so memory stays at one buffer per file. When there are more files than the
// process may hold open, groups of them are joined into temporary files first; joining those
// gives the same rows, because a group's partial row is itself a cell joined by the separator.
class HorizontalJoin {
 public:
  HorizontalJoin(JoinSource& source, JoinSink& sink, Procedure& procedure, TextFiles& text_files,
                 QString output_path);

  // Reads every entry, then writes the rows in the class of the last file read. Returns false
  // when the output could not be written (reported).
  bool Run();

  // How many inputs may be open at once; tests lower it to exercise the grouped join.
  static std::size_t MaxOpenInputs();

 private:
  struct Input {
    QString path;
    SniffedEncoding sniffed;
    FileHandle file;  // closed when too many are open; reopened when its group is joined
  };

  // Joins `inputs` into `output` and returns the rows written; captions only for the result.
  std::int64_t Merge(std::vector<Input>& inputs, OutputWriter& output, const QString& output_path,
                     bool final);
  void RefreshSeparator();

  JoinSource& source_;
  JoinSink& sink_;
  Procedure& procedure_;
  TextFiles& text_files_;
  QString output_path_;
  OutputForm form_ = OutputForm::kUtf8;
  std::string separator_;
  std::string line_end_;
  Pacer pacer_;
};

}  // namespace calvenor
