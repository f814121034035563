#pragma once

#include <QString>

#include "base/FileHandle.h"
#include "join/Encoding.h"

namespace calvenor {

// The encoding class of the last file read, which persists between joins: it decides how the
// next horizontal output is encoded (Unicode class writes UTF-16LE, otherwise UTF-8), so a
// horizontal join's output takes the class of the last input it read. The streaming join does
// the work of ReadFileLines (HorizontalJoin::Run reads every entry and records its class here)
// and of WriteTextFSO (HorizontalJoin::Merge writes the rows in that class).
class TextFiles {
 public:
  // Records the class of a file just read.
  void SetFileClass(EncodingClass file_class);
  // The class the next write uses.
  EncodingClass OutputClass() const;

 private:
  // FileIsUnicode. The UTF-8 class is written as ANSI, so whether the last file was UTF-8
  // (FileIsUTF8) changes nothing and is not kept.
  bool file_is_unicode_ = false;
};

// An input file opened for reading, with the encoding its mark names.
struct SniffedFile {
  FileHandle file;
  SniffedEncoding sniffed;
};

// Opens `path` ("-": standard input) and reads its mark (the test IsUnicodeFile makes, without
// a second opening); a stream hands the bytes of its mark out again to whoever reads it next.
// Throws StepFailure when it cannot be opened or read. A file without a mark is read as
// `without_mark` (kAnsi: its bytes as they are).
SniffedFile OpenTextFile(const QString& path, Encoding without_mark = Encoding::kAnsi);

}  // namespace calvenor
