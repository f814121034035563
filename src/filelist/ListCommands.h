#pragma once

#include "base/TaskHost.h"
#include "filelist/FileList.h"
#include "filelist/ListControl.h"

// The editing commands of the file list. Each does nothing while the window is busy, so that a
// running join or folder walk never sees its list pruned or reordered.
namespace calvenor {

// Removes the current entry (double-click on the list, or the Delete key with any modifiers).
void RemoveCurrentEntry(FileList& list, const ListControl& control, bool busy);

// "Clear List": no confirmation.
void ClearList(FileList& list, bool busy, TaskHost& host);

// "Move Up" and "Move Down": the current entry changes places with its neighbour and stays the
// current entry, in view and with the keyboard focus. At either end of the list, or with no
// current entry, the list only takes the focus.
void MoveUp(FileList& list, ListControl& control, bool busy, TaskHost& host);
void MoveDown(FileList& list, ListControl& control, bool busy, TaskHost& host);

}  // namespace calvenor
