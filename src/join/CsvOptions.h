#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "join/Encoding.h"

namespace calvenor {

// The CSV-aware choices of a join. Each is off unless the user picks it, and a join with every
// choice off writes exactly what it always wrote.
struct CsvOptions {
  // Vertical: the first record of every file after the first one that is not empty is left out.
  bool header_once = false;
  // Horizontal: a file that has ended still gives each later row its columns, left empty.
  bool pad = false;
  // A line break inside a double-quoted field belongs to the field and does not end the record.
  bool records = false;
  // A UTF-8 output starts with the UTF-8 byte-order mark, the one mark it holds.
  bool bom = false;
  // Vertical: the output's header is every column of every file's header, in the order first
  // seen, and each record's fields go under their own columns.
  bool union_headers = false;
  // Vertical: every record starts with the name of the file it came from.
  bool source_column = false;
  // What the source column holds: the file's name, its path as listed, or its name without
  // its last extension.
  enum class SourceName { kName, kPath, kStem };
  SourceName source_name = SourceName::kName;
  // The source column's header, with header_once.
  QString source_header = QStringLiteral("file");
  // How files without a byte-order mark are read: kAnsi, their bytes as they are; otherwise
  // they are converted to UTF-8 from this encoding.
  Encoding input_encoding = Encoding::kAnsi;
  // The first lines (records, with `records`) of every file are left out before anything else.
  std::int64_t skip_lines = 0;

  bool operator==(const CsvOptions&) const = default;
};

// What a join with these options found worth telling, though it went on.
struct JoinNotes {
  struct HeaderDiffers {
    QString file;          // the file whose left-out first record differs
    QString first;         // the file whose first record was kept
    QString columns = {};  // how the columns differ ("extra: ID; missing: id"), when known
  };
  std::vector<HeaderDiffers> header_differs;
  QStringList unclosed_quote;  // files that end inside a quoted field

  bool empty() const { return header_differs.empty() && unclosed_quote.empty(); }
};

// The notes as one plain message, naming up to ten files of each kind.
QString JoinNotesMessage(const JoinNotes& notes);

// The source column's cell for a file name: the name as it is, or in double quotes (inner quotes
// doubled) when it holds a comma, a quote or a line break.
std::string SourceColumnCell(const QString& name);

// What the source column names a listed file by: its path, its file name or its stem. A
// descriptor's entry (/dev/fd/63 of a process substitution), whose bare number names nothing, is
// named by its whole path.
QString SourceColumnText(const QString& path, CsvOptions::SourceName name);

}  // namespace calvenor
