#include "commands/OutputFolderCommand.h"

#include <QDir>

#include "base/Procedure.h"
#include "fs/Paths.h"

namespace calvenor {

std::optional<QString> ChooseOutputFolder(Dialogs& dialogs, Settings& settings, TaskHost& host,
                                          const QString& output_folder_text) {
  Procedure command(QString::fromLatin1(location::kOutputFolder), host);
  // A store that cannot be read is reported; the browser still opens, at the home folder.
  QString start = QDir::homePath();
  command.Step(100, [&] { start = OutputFolderBrowserStart(settings, output_folder_text); });
  QString folder;
  command.Step(100, [&] {
    folder = dialogs.BrowseForFolder(QString::fromLatin1(kOutputFolderPrompt), start);
  });
  if (folder.isEmpty()) return std::nullopt;
  command.Step(104, [&] { settings.Write(QStringLiteral("LastFolderDot"), folder); });
  if (!folder.endsWith(QLatin1Char(kSeparator))) folder += QLatin1Char(kSeparator);
  return folder;
}

QString OutputFolderBrowserStart(Settings& settings, const QString& output_folder_text) {
  if (!output_folder_text.isEmpty() && FolderExists(output_folder_text)) return output_folder_text;
  const QString last = settings.Read(QStringLiteral("LastFolderDot"), QString());
  if (!last.isEmpty() && FolderExists(last)) return last;
  return QDir::homePath();
}

void RememberOutputFolderText(Settings& settings, const QString& text) {
  settings.Write(QStringLiteral("Text2"), text);
}

}  // namespace calvenor
