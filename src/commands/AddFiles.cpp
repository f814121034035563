/*
 * Turns the file-open dialog's answer into list entries, and reads local file paths out of dragged
 * data. AddCsvFiles asks the Dialogs for files and stops on overflow or cancel. It then adds
 * either the single returned path unchanged or, through ChosenFilePaths, the folder joined with
 * each name. The drag helpers keep only URLs that are local files.
 */
#include "commands/AddFiles.h"

#include <QUrl>
#include <algorithm>

#include "base/Procedure.h"
#include "fs/Paths.h"

namespace calvenor {

OpenFilesRequest AddFilesDialogRequest() {
  return OpenFilesRequest{QString::fromLatin1(kAddFilesTitle),
                          {QStringLiteral("CSV Files (*.csv)"), QStringLiteral("All Files (*.*)")}};
}

QStringList ChosenFilePaths(const QString& file_name) {
  if (file_name.isEmpty()) return {};
  // Example: "/data\0a.csv\0b.csv" splits into three pieces and gives "/data/a.csv" and
  // "/data/b.csv". A text without NUL is one piece and is returned as it is.
  const QStringList pieces = file_name.split(QChar(u'\0'));
  if (pieces.size() == 1) return pieces;
  QStringList paths;
  paths.reserve(pieces.size() - 1);
  // Piece 0 is the folder, so the names start at piece 1.
  for (qsizetype k = 1; k < pieces.size(); ++k) {
    paths.append(CleanPath(pieces[0] + QLatin1Char(kSeparator) + pieces[k]));
  }
  return paths;
}

void AddCsvFiles(Dialogs& dialogs, FileList& list, TaskHost& host) {
  Procedure command(QString::fromLatin1(location::kAddFiles), host);
  OpenFilesAnswer answer;
  command.Step(108, [&] { answer = dialogs.OpenFiles(AddFilesDialogRequest()); });
  // Overflow is checked before the empty text, so a selection that did not fit always gets the
  // message.
  if (answer.overflow) {
    dialogs.Message(QString::fromLatin1(kTooManyFilesMessage));
    return;
  }
  if (answer.file_name.isEmpty()) return;  // cancelled
  QStringList pieces;
  command.Step(112, [&] { pieces = answer.file_name.split(QChar(u'\0')); });
  bool one_file = false;
  command.Step(114, [&] { one_file = pieces.size() == 1; });
  // A single piece is added exactly as the dialog gave it, without CleanPath.
  if (one_file) {
    // Steps 114 to 118: the one path as the dialog gave it.
    command.Step(116, [&] { list.Add(pieces.first()); });
    return;
  }
  // Steps 120 to 134: the folder and each name.
  command.Step(120, [&] {
    // The text is split again inside ChosenFilePaths. This gives the folder-and-names form here,
    // because the one-file case has already returned.
    const QStringList paths = ChosenFilePaths(answer.file_name);
    for (const QString& path : paths) list.Add(path);
  });
}

bool OffersFileList(const QMimeData& data) {
  if (!data.hasUrls()) return false;
  const QList<QUrl> urls = data.urls();
  // One local URL is enough to accept the drag; DroppedPaths later leaves out the URLs that are
  // not local.
  return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

QStringList DroppedPaths(const QMimeData& data) {
  QStringList paths;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  }
  return paths;
}

}  // namespace calvenor
