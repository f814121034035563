#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "commands/Dialogs.h"
#include "commands/Settings.h"
#include "fs/AddFolder.h"

// "Add All CSV File(s) In Folder": the user types an extension, picks a folder, and every file
// with that extension in the folder tree is appended to the list.
//
// The window runs it in two halves:
//   1. On the UI thread: `auto request = AskFolderToAdd(dialogs, settings, ui_host);`
//      It shows the input box and the folder browser and stores "Extension" and "LastFolder".
//      Nothing more happens when it returns nothing (a cancel).
//   2. On a worker thread: `RunFolderAdd(*request, worker_host, set_busy, add);`
//      It sets the busy state, walks and adds, and clears the busy state again, also after
//      failures and on cancellation. `set_busy` and `add` are marshalled to the UI thread by
//      the window; `add` appends to the FileList.
// Both halves report unexpected failures with the command's location tag and go on.
namespace calvenor {

inline constexpr char kExtensionPrompt[] =
    "Enter file extension to load:\r\r"
    "(* for all files, txt for all txt files, doc for all doc files, etc.)";
inline constexpr char kAddAllFolderPrompt[] = "Please select folder:";

// The folder to walk and the wildcard pattern its files must match.
struct FolderAdd {
  QString folder;
  QString pattern;
};

std::optional<FolderAdd> AskFolderToAdd(Dialogs& dialogs, Settings& settings, TaskHost& host);

void RunFolderAdd(const FolderAdd& request, TaskHost& host,
                  const std::function<void(bool)>& set_busy, const AddPath& add);

}  // namespace calvenor
