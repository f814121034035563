#pragma once

#include <QString>
#include <QStringList>

#include "base/FileHandle.h"
#include "join/Encoding.h"

namespace calvenor {

// Whole-file text reading and writing with the encoding chosen by the byte-order mark. The
// flags persist between calls: the class of the last file read decides how the next write
// encodes, so a horizontal join's output takes the class of the last input it read.
class TextFiles {
 public:
  // Sniffs the byte-order mark; sets FileIsUTF8. Throws StepFailure when the file cannot be read.
  bool IsUnicodeFile(const QString& path);
  // Every line of the file, decoded, by the one line rule. Sets FileIsUnicode.
  QStringList ReadFileLines(const QString& path);
  // Writes `text` unchanged: index 1 or less creates or empties the file, 2 or more appends.
  // Unicode class writes UTF-16LE (a new file starts with FF FE); otherwise UTF-8.
  void WriteTextFSO(const QString& text, const QString& path, int index);

  bool FileIsUnicode() const { return file_is_unicode_; }
  bool FileIsUTF8() const { return file_is_utf8_; }
  // Records the class of a file read outside ReadFileLines (the streaming join).
  void SetFileClass(EncodingClass file_class);
  // The class the next write uses.
  EncodingClass OutputClass() const;

 private:
  bool file_is_unicode_ = false;
  bool file_is_utf8_ = false;
};

// An input file opened for reading, with the encoding its mark names.
struct SniffedFile {
  FileHandle file;
  SniffedEncoding sniffed;
};

// Opens `path` and reads its mark. Throws StepFailure when it cannot be opened or read.
SniffedFile OpenTextFile(const QString& path);

// Splits at every CR LF and at every lone LF; a terminator at the very end adds no part; the
// empty text is one empty line.
QStringList SplitLines(const QString& text);

}  // namespace calvenor
