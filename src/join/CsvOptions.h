#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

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
  // Vertical: every record starts with the name of the file it came from.
  bool source_column = false;

  bool operator==(const CsvOptions&) const = default;
};

// What a join with these options found worth telling, though it went on.
struct JoinNotes {
  struct HeaderDiffers {
    QString file;   // the file whose left-out first record differs
    QString first;  // the file whose first record was kept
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

// The name the source column gives the file at `path`: its file name, or the whole path for a
// descriptor's entry (/dev/fd/63 of a process substitution), whose bare number names nothing.
QString SourceColumnName(const QString& path);

}  // namespace calvenor
