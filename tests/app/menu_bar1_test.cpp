#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/menu_bar1.h"

namespace {

struct Item {
  const char* name;
  const char* text;  // "-" for a separator
  const char* shortcut;
  bool enabled;
};

// The items of one menu, in order, as the user sees them.
std::vector<Item> itemsOf(QMenu* menu, std::vector<std::string>& storage) {
  std::vector<Item> items;
  storage.reserve(menu->actions().size() * 3);
  for (QAction* a : menu->actions()) {
    storage.push_back(a->objectName().toStdString());
    const char* name = storage.back().c_str();
    storage.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    const char* text = storage.back().c_str();
    storage.push_back(a->shortcut().toString(QKeySequence::PortableText).toStdString());
    items.push_back({name, text, storage.back().c_str(), a->isEnabled()});
  }
  return items;
}

void expectItems(QMenu* menu, const std::vector<Item>& expected) {
  std::vector<std::string> storage;
  const std::vector<Item> items = itemsOf(menu, storage);
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(items[i].name, expected[i].name);
    EXPECT_STREQ(items[i].text, expected[i].text);
    EXPECT_STREQ(items[i].shortcut, expected[i].shortcut);
    EXPECT_EQ(items[i].enabled, expected[i].enabled);
  }
}

TEST(MenuBar1Test, HoldsFileThenEditWithTheirItemsInOrder) {
  MenuBar1* bar = MenuBar1::instance();
  EXPECT_EQ(MenuBar1::instance(), bar);

  const QList<QAction*> menus = bar->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), "&File");
  EXPECT_EQ(menus[0]->objectName(), "FileMenu");
  EXPECT_TRUE(menus[0]->isVisible());  // Linux shows About and Quit in the File menu itself
  EXPECT_EQ(menus[1]->text(), "&Edit");
  EXPECT_EQ(menus[1]->objectName(), "EditMenu");

  expectItems(menus[0]->menu(), {{"AboutItem", "About Marivel...", "", true}, {"FileQuit", "&Quit", "Ctrl+Q", true}});
  expectItems(menus[1]->menu(), {{"EditUndo", "&Undo", "Ctrl+Z", false},
                                 {"UntitledMenu1", "-", "", true},
                                 {"EditCut", "Cu&t", "Ctrl+X", false},
                                 {"EditCopy", "&Copy", "Ctrl+C", false},
                                 {"EditPaste", "&Paste", "Ctrl+V", false},
                                 {"EditClear", "&Delete", "", false},
                                 {"UntitledMenu0", "-", "", true},
                                 {"EditSelectAll", "Select &All", "Ctrl+A", false}});
}

// Keys as a player's hand types them, one after the other; a key with Alt is typed while
// Alt is held.
struct KeySequence {
  const char* name;
  std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
};

void PrintTo(const KeySequence& sequence, std::ostream* os) { *os << sequence.name; }

class MenuKeysTest : public ::testing::TestWithParam<KeySequence> {
 protected:
  void SetUp() override {
    window.setMenuBar(bar);
    window.setCentralWidget(new QWidget);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  // Where the server would send a key: the open menu, else the widget with the focus.
  static QWidget* keyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
  }

  static void type(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::AltModifier) QTest::keyPress(keyTarget(), Qt::Key_Alt, Qt::AltModifier);
    if (key != Qt::Key_Alt) QTest::keyClick(keyTarget(), key, modifiers);
    if (modifiers & Qt::AltModifier) QTest::keyRelease(keyTarget(), Qt::Key_Alt, Qt::NoModifier);
  }

  QMainWindow window;
  MenuBar1* bar = MenuBar1::instance();  // the window owns it and deletes it last
  QSignalSpy chosen{bar, &QMenuBar::triggered};
};

TEST_P(MenuKeysTest, OpenNoMenuAndChooseNothing) {
  for (const auto& [key, modifiers] : GetParam().keys) type(key, modifiers);
  QCoreApplication::processEvents();

  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(bar->activeAction(), nullptr);  // nor is the bar waiting for the next key
  EXPECT_EQ(chosen.count(), 0);
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

INSTANTIATE_TEST_SUITE_P(
    PlayersKeys, MenuKeysTest,
    ::testing::Values(KeySequence{"Alt", {{Qt::Key_Alt, kAlt}}},
                      KeySequence{"AltSpaceQ", {{Qt::Key_Alt, kAlt}, {Qt::Key_Space, kNone}, {Qt::Key_Q, kNone}}},
                      KeySequence{"AltSpaceReturn",
                                  {{Qt::Key_Alt, kAlt}, {Qt::Key_Space, kNone}, {Qt::Key_Return, kNone}}},
                      KeySequence{"AltFThenQ", {{Qt::Key_F, kAlt}, {Qt::Key_Q, kNone}}},
                      KeySequence{"AltEThenSpace", {{Qt::Key_E, kAlt}, {Qt::Key_Space, kNone}}},
                      KeySequence{"AltQ", {{Qt::Key_Q, kAlt}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A menu opened with the mouse: the item under the pointer is not chosen by the space bar,
// nor the Quit item by its letter; Escape closes the menu and a click still chooses.
TEST_F(MenuKeysTest, AMenuOpenedWithTheMouseTakesNoLetterAndNoSpace) {
  QAction* fileMenu = bar->actions().at(0);
  QMenu* file = fileMenu->menu();
  QAction* about = file->actions().at(0);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == file; }));
  file->setActiveAction(about);

  type(Qt::Key_Space, kNone);
  type(Qt::Key_Q, kNone);
  type(Qt::Key_Q, kAlt);
  EXPECT_EQ(QApplication::activePopupWidget(), file);
  EXPECT_EQ(chosen.count(), 0);

  type(Qt::Key_Escape, kNone);
  EXPECT_FALSE(file->isVisible());

  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == file; }));
  QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(about).center());
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).value<QAction*>(), about);
}

}  // namespace
