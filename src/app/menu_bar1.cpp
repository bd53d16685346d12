#include "app/menu_bar1.h"

#include <QApplication>
#include <QPointer>

#include "app/mouse_only_menu_style.h"

// Qt's documented switch for access keys: off, QKeySequence::mnemonic() is empty for every
// text, so neither Alt+letter nor a letter in an open menu finds an item, as on macOS.
Q_GUI_EXPORT void qt_set_sequence_auto_mnemonic(bool b);

namespace {

QMenu* appendMenu(QMenuBar* bar, const char* name, const QString& text) {
  QMenu* menu = bar->addMenu(text);
  menu->setObjectName(QString::fromLatin1(name));
  menu->menuAction()->setObjectName(QString::fromLatin1(name));
  return menu;
}

QAction* appendItem(QMenu* menu, const char* name, const QString& text, const QKeySequence& shortcut) {
  QAction* item = menu->addAction(text);
  item->setObjectName(QString::fromLatin1(name));
  item->setShortcut(shortcut);
  return item;
}

void appendSeparator(QMenu* menu, const char* name) {
  menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

}  // namespace

MenuBar1* MenuBar1::instance() {
  static QPointer<MenuBar1> bar;
  if (!bar) bar = new MenuBar1;
  return bar;
}

MenuBar1::MenuBar1() {
  // Typing plays the piano: menus open with the mouse only and no letter reaches them. The
  // texts keep their access keys.
  qt_set_sequence_auto_mnemonic(false);
  BuildFileMenu();
  BuildEditMenu();
  auto* style = new MouseOnlyMenuStyle;
  style->setParent(this);
  setStyle(style);
  for (QMenu* menu : findChildren<QMenu*>()) menu->setStyle(style);
}

void MenuBar1::BuildFileMenu() {
  QMenu* file = appendMenu(this, "FileMenu", QStringLiteral("&File"));

  // The piano window connects its own handler to this item.
  QAction* about = appendItem(file, "AboutItem", QStringLiteral("About Marivel..."), QKeySequence());
  about->setMenuRole(QAction::AboutRole);

  QAction* quit = appendItem(file, "FileQuit", QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
  quit->setMenuRole(QAction::QuitRole);
  // The menu bar sits in the piano window only; the help and review windows have none, yet
  // Ctrl+Q quits from them as well, as it does from any window of the program.
  quit->setShortcutContext(Qt::ApplicationShortcut);
  connect(quit, &QAction::triggered, qApp, &QApplication::quit);
}

// Nothing in the program can be edited: the items stand for the platform's convention and
// stay disabled.
void MenuBar1::BuildEditMenu() {
  QMenu* edit = appendMenu(this, "EditMenu", QStringLiteral("&Edit"));
  appendItem(edit, "EditUndo", QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
  appendSeparator(edit, "UntitledMenu1");
  appendItem(edit, "EditCut", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
  appendItem(edit, "EditCopy", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
  appendItem(edit, "EditPaste", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
  appendItem(edit, "EditClear", QStringLiteral("&Delete"), QKeySequence());
  appendSeparator(edit, "UntitledMenu0");
  appendItem(edit, "EditSelectAll", QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A));
  for (QAction* item : edit->actions()) {
    if (!item->isSeparator()) item->setEnabled(false);
  }
}
