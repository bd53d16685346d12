#include <QKeySequence>
#include <QMenu>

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

}  // namespace
