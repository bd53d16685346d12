#pragma once

#include <QString>
#include <QTreeWidget>
#include <functional>

namespace widgets {

// A list of rows and columns with one selected row, as the instrument lists need it.
// Setting ListIndex selects the row, scrolls only as far as needed to bring it into view,
// and runs Change before it returns, as a user's selection does. Typing never moves the
// selection (keys play notes), and the user cannot clear it.
class Listbox : public QTreeWidget {
  Q_OBJECT

 public:
  explicit Listbox(QWidget* parent = nullptr);

  void AddRow(const QString& text);
  int LastIndex() const;
  void setCell(int row, int column, const QString& text);
  QString cell(int row, int column) const;

  int ListIndex() const;  // -1 when no row is selected
  void setListIndex(int row);

  std::function<void()> Change;  // the selection changed, by the user or by setListIndex

  void keyboardSearch(const QString& search) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
};

}  // namespace widgets
