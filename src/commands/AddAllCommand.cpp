/*
 * Asks the user, on the UI thread, for an extension and a folder and saves both in the settings,
 * then, in a separate call, walks that folder and adds the matching files while the busy state is
 * set. The two halves share only the FolderAdd value that the first returns. Each half runs its
 * steps inside its own Procedure under the same location tag.
 */
#include "commands/AddAllCommand.h"

#include "base/Procedure.h"

namespace calvenor {

std::optional<FolderAdd> AskFolderToAdd(Dialogs& dialogs, Settings& settings, TaskHost& host) {
  Procedure command(QString::fromLatin1(location::kAddAll), host);
  QString extension;
  command.Step(100, [&] {
    extension = dialogs.InputBox(QString::fromLatin1(kExtensionPrompt),
                                 settings.Read(QStringLiteral("Extension"), QStringLiteral("csv")));
  });
  // Cancelled, or confirmed empty: nothing is stored.
  if (extension.isEmpty()) return std::nullopt;
  // The extension is stored before the folder is asked for, so cancelling the folder browser still
  // keeps what was typed.
  command.Step(104, [&] { settings.Write(QStringLiteral("Extension"), extension); });
  QString folder;
  command.Step(106, [&] {
    folder = dialogs.BrowseForFolder(QString::fromLatin1(kAddAllFolderPrompt),
                                     settings.Read(QStringLiteral("LastFolder"), QString()));
  });
  // A cancelled folder browser leaves "LastFolder" as it was.
  if (folder.isEmpty()) return std::nullopt;
  command.Step(110, [&] { settings.Write(QStringLiteral("LastFolder"), folder); });
  // The extension is used as typed: "*" gives "*.*", every file.
  return FolderAdd{folder, QStringLiteral("*.") + extension};
}

void RunFolderAdd(const FolderAdd& request, TaskHost& host,
                  const std::function<void(bool)>& set_busy, const AddPath& add) {
  Procedure command(QString::fromLatin1(location::kAddAll), host);
  command.Step(112, [&] { set_busy(true); });
  // A cancellation clears the busy state here before it travels on, because the clearing step
  // below would be skipped.
  try {
    command.Step(114, [&] { AddFolderFiles(request.folder, request.pattern, host, add); });
  } catch (const Cancelled&) {
    set_busy(false);
    throw;
  }
  command.Step(116, [&] { set_busy(false); });
}

}  // namespace calvenor
