#pragma once

#include <QMimeData>
#include <QString>
#include <QStringList>

#include "base/TaskHost.h"
#include "commands/Dialogs.h"
#include "filelist/FileList.h"

// "Add CSV File(s)" and dropping files and folders on the list. Neither tests a file's type:
// any file may be added, and duplicates are allowed.
//
// The window uses them like this:
//   - The button, on the UI thread: AddCsvFiles(dialogs, file_list, ui_host).
//   - dragEnterEvent/dragMoveEvent: refuse the drag unless OffersFileList(*event->mimeData()).
//   - dropEvent: take DroppedPaths(*event->mimeData()) on the UI thread, then run
//     AddDroppedPaths(paths, worker_host, add) (fs/DroppedPaths.h) on a worker, with `add`
//     marshalled to the UI thread, where it appends to the FileList. A drop sets no busy state.
namespace calvenor {

inline constexpr char kAddFilesTitle[] = "Add File(s) - Hold Ctrl to select multiple files";
inline constexpr char kTooManyFilesMessage[] =
    "You've selected too many files to add.\r\r"
    "Please try adding via the \"Add All\" button.";

// The file-open dialog as the button shows it: its title and the filters "CSV Files (*.csv)"
// and "All Files (*.*)", no initial folder.
OpenFilesRequest AddFilesDialogRequest();

// The list entries for a dialog answer: a single path exactly as returned; or, for the folder
// followed by NUL-separated names, folder + "/" + name for each name in order, passed through
// CleanPath (so the root folder gives "/name"). The empty text gives no entry.
QStringList ChosenFilePaths(const QString& file_name);

// The whole button command: shows the dialog and appends the chosen files to `list`; says
// "You've selected too many files to add." and adds nothing when the names did not fit.
// Unexpected failures are reported with the command's location tag.
void AddCsvFiles(Dialogs& dialogs, FileList& list, TaskHost& host);

// True when dragged data carries a list of local files; anything else is refused.
bool OffersFileList(const QMimeData& data);

// The local paths of dragged data, in the order of the drag source.
QStringList DroppedPaths(const QMimeData& data);

}  // namespace calvenor
