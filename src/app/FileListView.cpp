#include "app/FileListView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "app/ToolTips.h"
#include "commands/AddFiles.h"

namespace calvenor {

FileListView::FileListView(QWidget* parent) : QTreeView(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAutoScroll(false);
  setDragEnabled(false);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  // Pointer moves without a button reach the window's pointer rule too.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A long path loses its middle, so that the file name, the part that tells entries apart,
  // stays in view; the tooltip shows the whole path.
  setTextElideMode(Qt::ElideMiddle);
  // The column keeps its width; full paths are revealed by dragging its right edge.
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
}

int FileListView::CurrentIndex() const {
  if (selectionModel() == nullptr) return 0;
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void FileListView::Select(int index) {
  if (model() == nullptr || index < 1 || index > model()->rowCount()) return;
  selectionModel()->setCurrentIndex(
      model()->index(index - 1, 0),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FileListView::EnsureVisible(int index) {
  if (model() == nullptr || index < 1 || index > model()->rowCount()) return;
  scrollTo(model()->index(index - 1, 0));
}

int FileListView::EntryAt(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  return index.isValid() ? index.row() + 1 : 0;
}

ScrollBand FileListView::BandAt(const QPoint& point) const {
  const int band = std::max(sizeHintForRow(0), fontMetrics().height());
  if (point.y() < band) return ScrollBand::kTop;
  if (point.y() >= viewport()->height() - band) return ScrollBand::kBottom;
  return ScrollBand::kMiddle;
}

QString FileListView::ToolTipAt(const QPoint& point) const {
  const int entry = EntryAt(point);
  if (entry > 0) return model()->index(entry - 1, 0).data(Qt::DisplayRole).toString();
  return WrapToolTip(toolTip());
}

bool FileListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = ToolTipAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      // Shown while the pointer stays on that entry, or on the empty part of the list.
      const int entry = EntryAt(help->pos());
      const QRect area = entry > 0 ? visualRect(model()->index(entry - 1, 0)) : QRect();
      QToolTip::showText(help->globalPos(), text, viewport(), area);
    }
    return true;
  }
  return QTreeView::viewportEvent(event);
}

void FileListView::mousePressEvent(QMouseEvent* event) {
  QTreeView::mousePressEvent(event);
  const int entry = EntryAt(event->position().toPoint());
  if (entry > 0) Select(entry);
  emit ButtonPressed(entry);
}

void FileListView::mouseMoveEvent(QMouseEvent* event) {
  const bool button_down = event->buttons() != Qt::NoButton;
  // With a button held the window's drag takes over: the view neither extends its selection
  // nor starts a drag of its own.
  if (!button_down) QTreeView::mouseMoveEvent(event);
  emit PointerMoved(event->position().toPoint(), button_down);
}

void FileListView::mouseReleaseEvent(QMouseEvent* event) {
  QTreeView::mouseReleaseEvent(event);
  emit ButtonReleased();
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  emit RemoveRequested();
  ScrollToCurrent();
}

void FileListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    emit RemoveRequested();
    event->accept();
  } else {
    QTreeView::keyPressEvent(event);
  }
  // The view's own scrolling is off (a mouse drag must not scroll it), so the entry that a key
  // made current is brought into view here.
  ScrollToCurrent();
}

void FileListView::ScrollToCurrent() {
  if (currentIndex().isValid()) scrollTo(currentIndex());
}

void FileListView::dragEnterEvent(QDragEnterEvent* event) {
  // A drag without a file list (text, a link to a web page) is refused while it hovers.
  if (!OffersFileList(*event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
  if (!OffersFileList(*event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void FileListView::dropEvent(QDropEvent* event) {
  if (!OffersFileList(*event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit PathsDropped(DroppedPaths(*event->mimeData()));
}

}  // namespace calvenor
