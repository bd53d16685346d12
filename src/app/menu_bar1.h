#pragma once

#include <QMenuBar>

// The menu bar of the piano window: File (About, Quit) and Edit, opened with the mouse only,
// since every key is a piano key. Every action carries its item name as objectName, so the
// window finds "AboutItem" without knowing this class.
class MenuBar1 : public QMenuBar {
  Q_OBJECT

 public:
  // The shared menu bar, built on the first call. The piano window that takes it becomes its
  // owner; until then nobody does.
  static MenuBar1* instance();

 private:
  MenuBar1();

  void BuildFileMenu();
  void BuildEditMenu();
};
