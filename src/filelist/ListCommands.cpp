/*
 * Implements the list editing commands, each of which returns without change while busy.
 * RemoveCurrentEntry acts directly. ClearList, MoveUp and MoveDown run their actions as numbered
 * steps of a Procedure tagged with the command's location, and both moves share MoveEntry.
 */
#include "filelist/ListCommands.h"

#include "base/Procedure.h"

namespace calvenor {

void RemoveCurrentEntry(FileList& list, const ListControl& control, bool busy) {
  if (busy || list.Count() == 0) return;
  const int current = control.CurrentIndex();
  // Index 0 means no current entry, so nothing is removed.
  if (current > 0) list.Remove(current);
}

void ClearList(FileList& list, bool busy, TaskHost& host) {
  Procedure procedure(QString::fromLatin1(location::kClearList), host);
  procedure.Step(100, [&] {
    if (!busy) list.Clear();
  });
}

namespace {

// Both moves copy the current entry's text into a new entry beside its neighbour and remove the
// old entry. `offset` is -1 for up and +1 for down.
void MoveEntry(FileList& list, ListControl& control, bool busy, Procedure& procedure, int offset) {
  bool stop = false;
  procedure.Step(100, [&] { stop = busy; });
  if (stop) return;
  procedure.Step(102, [&] { stop = list.Count() == 0; });
  if (stop) return;
  int i = 0;
  procedure.Step(104, [&] { i = control.CurrentIndex(); });
  bool at_end = false;
  // Positions are 1-based: up stops at entry 1, down stops at the last entry (i equal to Count),
  // and 0 means no current entry.
  procedure.Step(106, [&] { at_end = i == 0 || (offset < 0 ? i < 2 : i >= list.Count()); });
  if (at_end) {
    procedure.Step(118, [&] { control.SetFocus(); });
    return;
  }
  const int target = i + offset;
  if (offset < 0) {
    // Example i = 3: the copy goes in at 2, which pushes the original to 4, and 4 is then removed.
    procedure.Step(108, [&] { list.Add(target, list.Text(i)); });
    procedure.Step(110, [&] { list.Remove(i + 1); });
  } else {
    // Example i = 3: the copy goes in at 5, after the neighbour at 4; removing 3 then leaves the
    // copy at 4, the target.
    procedure.Step(108, [&] { list.Add(i + 2, list.Text(i)); });
    procedure.Step(110, [&] { list.Remove(i); });
  }
  procedure.Step(112, [&] { control.Select(target); });
  procedure.Step(114, [&] { control.EnsureVisible(target); });
  procedure.Step(116, [&] { control.SetFocus(); });
}

}  // namespace

void MoveUp(FileList& list, ListControl& control, bool busy, TaskHost& host) {
  Procedure procedure(QString::fromLatin1(location::kMoveUp), host);
  MoveEntry(list, control, busy, procedure, -1);
}

void MoveDown(FileList& list, ListControl& control, bool busy, TaskHost& host) {
  Procedure procedure(QString::fromLatin1(location::kMoveDown), host);
  MoveEntry(list, control, busy, procedure, +1);
}

}  // namespace calvenor
