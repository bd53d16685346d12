#include "widgets/listbox.h"

#include <QKeyEvent>
#include <QTreeWidgetItem>

namespace widgets {

Listbox::Listbox(QWidget* parent) : QTreeWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSortingEnabled(false);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setDragEnabled(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Qt emits this synchronously for the user's clicks and for setListIndex alike, so a
  // handler that sets another list's row sees that list's Change run to its end first.
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (Change) Change();
  });
}

void Listbox::AddRow(const QString& text) {
  auto* row = new QTreeWidgetItem(this);
  row->setText(0, text);
}

int Listbox::LastIndex() const { return topLevelItemCount() - 1; }

void Listbox::setCell(int row, int column, const QString& text) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, text);
}

QString Listbox::cell(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column) : QString();
}

int Listbox::ListIndex() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

// A row outside the list is ignored rather than clearing the selection: the instrument
// must always be one of the rows.
void Listbox::setListIndex(int row) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return;
  // Scroll before selecting, so that Change handlers find the row in view as after a
  // user's click; Qt scrolls to a new current row only after the selection signals, and
  // only in a shown list.
  scrollToItem(item, QAbstractItemView::EnsureVisible);
  setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Keys play notes: none of them may move the selection or act on the list in any other
// way. Type-ahead also arrives through input-method events, hence keyboardSearch too.
void Listbox::keyPressEvent(QKeyEvent* event) { event->ignore(); }

void Listbox::keyboardSearch(const QString&) {}

// The user can move the selection but never clear it: a ctrl-click on the selected row
// and a click below the last row leave it as it is.
QItemSelectionModel::SelectionFlags Listbox::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const {
  const QItemSelectionModel::SelectionFlags command = QTreeWidget::selectionCommand(index, event);
  if (!index.isValid() || command.testFlag(QItemSelectionModel::Deselect) ||
      command.testFlag(QItemSelectionModel::Toggle))
    return QItemSelectionModel::NoUpdate;
  return command;
}

}  // namespace widgets
