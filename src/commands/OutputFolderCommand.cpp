/*
 * Lets the user pick the output folder and stores it in the settings, and saves every edit of the
 * output folder text under "Text2".
 */
#include "commands/OutputFolderCommand.h"

#include "base/Procedure.h"
#include "fs/Paths.h"

namespace calvenor {

std::optional<QString> ChooseOutputFolder(Dialogs& dialogs, Settings& settings, TaskHost& host) {
  Procedure command(QString::fromLatin1(location::kOutputFolder), host);
  QString folder;
  command.Step(100, [&] {
    folder = dialogs.BrowseForFolder(QString::fromLatin1(kOutputFolderPrompt), QString());
  });
  if (folder.isEmpty()) return std::nullopt;
  // The setting gets the folder as the browser returned it, while only the returned text gains the
  // separator: "/data" is stored as "/data" and shown as "/data/".
  command.Step(104, [&] { settings.Write(QStringLiteral("LastFolderDot"), folder); });
  if (!folder.endsWith(QLatin1Char(kSeparator))) folder += QLatin1Char(kSeparator);
  return folder;
}

void RememberOutputFolderText(Settings& settings, const QString& text) {
  settings.Write(QStringLiteral("Text2"), text);
}

}  // namespace calvenor
