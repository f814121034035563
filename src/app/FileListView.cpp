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
  if (entry == 0) return WrapToolTip(toolTip());
  // The path stays on one line, whole; the details are wrapped like every tooltip.
  QString text = model()->index(entry - 1, 0).data(Qt::DisplayRole).toString();
  const QString details = details_ ? details_(entry) : QString();
  if (!details.isEmpty()) text += QLatin1Char('\n') + WrapToolTip(details);
  return text;
}

void FileListView::ShowToolTip(const QPoint& global, const QPoint& point) {
  const QString text = ToolTipAt(point);
  const int entry = EntryAt(point);
  tip_entry_ = entry;
  tip_global_ = global;
  tip_text_ = text;
  if (text.isEmpty()) {
    QToolTip::hideText();
    return;
  }
  // Shown while the pointer stays on that entry, or on the empty part of the list.
  const QRect area = entry > 0 ? visualRect(model()->index(entry - 1, 0)) : QRect();
  QToolTip::showText(global, text, viewport(), area);
}

void FileListView::RefreshToolTip() {
  // Only the list's own tooltip, not one that a control has shown since.
  if (tip_entry_ == 0 || !QToolTip::isVisible() || QToolTip::text() != tip_text_) return;
  const QPoint point = viewport()->mapFromGlobal(tip_global_);
  if (EntryAt(point) != tip_entry_) return;
  ShowToolTip(tip_global_, point);
}

bool FileListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    ShowToolTip(help->globalPos(), help->pos());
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
