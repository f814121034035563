#include "join/CsvOptions.h"

#include <QRegularExpression>

#include "fs/Paths.h"

namespace calvenor {

namespace {

constexpr int kNamedAtMost = 10;

// The heading, then one file per line, the ones past the tenth counted on a last line.
void AppendList(QString& text, const QString& heading, const QStringList& files) {
  if (files.isEmpty()) return;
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
    for (const JoinNotes::HeaderDiffers& note : notes.header_differs) files.append(note.file);
    AppendList(text,
               QStringLiteral("The header of these files differs from the header of ") +
                   notes.header_differs.front().first +
                   QStringLiteral("; it was left out all the same:"),
               files);
  }
  AppendList(text,
             QStringLiteral("A quoted field is not closed at the end of these files; their last "
                            "record ends at the end of the file:"),
             notes.unclosed_quote);
  return text;
}

QString SourceColumnName(const QString& path) {
  static const QRegularExpression descriptor(QStringLiteral("^/(dev|proc/[^/]+)/fd/[0-9]+$"));
  return descriptor.match(path).hasMatch() ? path : FileNameOfPath(path);
}

std::string SourceColumnCell(const QString& name) {
  std::string cell = name.toStdString();
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace calvenor
