/*
 * Turns what a join found, and the files it read, into text: the notes message shown once a join
 * ends, and each file's source-column cell. JoinNotesMessage builds one section per kind of note
 * through AppendList, which puts a blank line between sections. SourceColumnText picks what names
 * a file, and SourceColumnCell quotes that name as a CSV field.
 */
#include "join/CsvOptions.h"

#include <QRegularExpression>

#include "fs/Paths.h"

namespace calvenor {

namespace {

// Files past this count are only counted: with 13 files, 10 are named and a last line reads "and 3
// more."
constexpr int kNamedAtMost = 10;

// The heading, then one file per line, the ones past the tenth counted on a last line.
void AppendList(QString& text, const QString& heading, const QStringList& files) {
  if (files.isEmpty()) return;
  // A blank line separates this section from one already written.
  if (!text.isEmpty()) text += QStringLiteral("\n\n");
  text += heading;
  for (qsizetype i = 0; i < files.size() && i < kNamedAtMost; ++i) {
    text += QLatin1Char('\n') + files[i];
  }
  if (files.size() > kNamedAtMost) {
    text += QStringLiteral("\nand %1 more.").arg(files.size() - kNamedAtMost);
  }
}

}  // namespace

QString JoinNotesMessage(const JoinNotes& notes) {
  QString text;
  if (!notes.header_differs.empty()) {
    QStringList files;
    bool columns_told = false;
    for (const JoinNotes::HeaderDiffers& note : notes.header_differs) {
      // A note that knows how its columns differ shows them in parentheses after the file name.
      files.append(note.columns.isEmpty()
                       ? note.file
                       : note.file + QStringLiteral(" (") + note.columns + QLatin1Char(')'));
      columns_told = columns_told || !note.columns.isEmpty();
    }
    // The heading names the kept file of the first note only.
    AppendList(text,
               QStringLiteral("The header of these files differs from the header of ") +
                   notes.header_differs.front().first +
                   QStringLiteral("; it was left out all the same:"),
               files);
    // Added once, after the list, when at least one note gave its columns.
    if (columns_told) text += QStringLiteral("\nUnion of headers lines the columns up by name.");
  }
  AppendList(text,
             QStringLiteral("A quoted field is not closed at the end of these files; their last "
                            "record ends at the end of the file:"),
             notes.unclosed_quote);
  return text;
}

std::string SourceColumnCell(const QString& name) {
  std::string cell = name.toStdString();
  // A name with no comma, quote, CR or LF goes out as it is. Otherwise each quote is doubled and
  // the whole is quoted, so a"b,c becomes "a""b,c".
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

QString SourceColumnText(const QString& path, CsvOptions::SourceName name) {
  // Matches /dev/fd/N and /proc/<anything>/fd/N. It is static, so the pattern is compiled once.
  static const QRegularExpression descriptor(QStringLiteral("^/(dev|proc/[^/]+)/fd/[0-9]+$"));
  if (name == CsvOptions::SourceName::kPath || descriptor.match(path).hasMatch()) return path;
  const QString file_name = FileNameOfPath(path);
  if (name == CsvOptions::SourceName::kName) return file_name;
  // The stem: the name without its last extension; a name that starts with its only dot
  // (".hidden") has none.
  const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
  // data.tar.gz gives data.tar; a name with no dot (lastIndexOf gives -1) is kept whole.
  return dot > 0 ? file_name.left(dot) : file_name;
}

}  // namespace calvenor
