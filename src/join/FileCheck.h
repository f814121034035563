#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

namespace calvenor {

// What one reading of a file tells about it before a join: the check of `calvenor-join --check`.
struct FileCheck {
  QString encoding;   // by its mark, else a guess from its bytes
  QString line_ends;  // "CR LF", "LF", "CR", "mixed" or "none"
  std::int64_t lines = 0;
  std::int64_t records = 0;  // by the record rules (line breaks inside quoted fields)
  int fields = 0;            // in the first record
  char delimiter = ',';      // the most frequent of , ; tab | in the first record
  std::string header;        // the first record as UTF-8 (its first megabyte)
  bool empty = true;
};

// Reads `path` ("-": standard input) once. Throws StepFailure when it cannot be read.
FileCheck CheckFile(const QString& path);

// The check's table: a header row, then one tab-separated line per file; `first` is the first
// file's check, whose header the others' are compared with.
QString FileCheckHeaderRow();
QString FileCheckRow(const QString& path, const FileCheck& check, const FileCheck* first);

}  // namespace calvenor
