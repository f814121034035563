#pragma once

#include <QTreeView>
#include <functional>

#include "filelist/DragReorder.h"
#include "filelist/ListControl.h"

namespace calvenor {

// The list control that shows the file list: one column, single selection, no editing in
// place. It turns the user's mouse, keyboard and drop actions into signals for the window and
// offers the window's commands the operations of a ListControl. The arrow keys, Page Up, Page
// Down, Home and End move the current entry and keep it in view.
class FileListView : public QTreeView, public ListControl {
  Q_OBJECT

 public:
  explicit FileListView(QWidget* parent = nullptr);

  int CurrentIndex() const override;
  void Select(int index) override;
  void EnsureVisible(int index) override;
  void SetFocus() override { setFocus(Qt::OtherFocusReason); }

  // The entry at a point of the viewport, or 0.
  int EntryAt(const QPoint& point) const;
  // What the pointer's tooltip shows at a point of the viewport: the full path of the entry
  // there with its details below it, or the list's hint where there is no entry.
  QString ToolTipAt(const QPoint& point) const;
  // The lines an entry's tooltip shows under its path (what the window knows of its file).
  void SetEntryDetails(std::function<QString(int entry)> details) { details_ = std::move(details); }
  // Shows the tooltip of an entry again with what is known now, if it is still on the screen
  // and the pointer still on that entry.
  void RefreshToolTip();
  // Which scrolling band of the viewport a point lies in: the top or bottom row's height.
  ScrollBand BandAt(const QPoint& point) const;

 signals:
  // A button went down; `entry` is the entry under the pointer (already selected), or 0.
  void ButtonPressed(int entry);
  // The pointer moved over the list, with a button held down or not.
  void PointerMoved(const QPoint& point, bool button_down);
  void ButtonReleased();
  // A double-click, or the Delete key with any modifiers.
  void RemoveRequested();
  // Files and folders dropped from a file manager, in the order the drag gave them.
  void PathsDropped(const QStringList& paths);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ScrollToCurrent();
  void ShowToolTip(const QPoint& global, const QPoint& point);

  std::function<QString(int entry)> details_;
  int tip_entry_ = 0;  // the entry whose tooltip was shown last, or 0
  QPoint tip_global_;
  QString tip_text_;
};

}  // namespace calvenor
