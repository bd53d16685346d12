#include "widgets/listbox.h"

#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A shown list of 40 rows, taller than its viewport, with row `start` selected and the
// Change calls counted from there on.
class ListboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.resize(200, 120);
    for (int i = 0; i < 40; ++i) list.AddRow(QString("Row %1").arg(i));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.setListIndex(start);
    list.Change = [this] { ++changes; };
  }

  QPoint centreOf(int row) { return list.visualItemRect(list.topLevelItem(row)).center(); }

  const int start = 2;
  widgets::Listbox list;
  int changes = 0;
};

TEST_F(ListboxTest, SettingTheRowRunsChangeBeforeReturningAndScrollsOnlyAsFarAsNeeded) {
  int seenDuringChange = -2;
  list.Change = [&] { seenDuringChange = list.ListIndex(); };
  list.setListIndex(30);
  EXPECT_EQ(seenDuringChange, 30);
  // Scrolled down just far enough: the row is the lowest one shown.
  const QRect shown = list.visualItemRect(list.topLevelItem(30));
  EXPECT_TRUE(list.viewport()->rect().contains(shown));
  EXPECT_GT(shown.bottom() + shown.height(), list.viewport()->height());

  // Back up to a row a little above: now it is the topmost row shown.
  list.setListIndex(20);
  EXPECT_EQ(list.visualItemRect(list.topLevelItem(20)).top(), 0);
}

TEST_F(ListboxTest, TheUserMovesTheSelectionButCannotClearIt) {
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOf(4));
  EXPECT_EQ(list.ListIndex(), 4);
  EXPECT_EQ(changes, 1);

  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(4));
  list.resize(200, 2000);  // room below the last row
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(50, list.viewport()->height() - 5));
  list.setListIndex(40);  // no such row
  list.setListIndex(-1);
  EXPECT_EQ(list.ListIndex(), 4);
  EXPECT_EQ(changes, 1);
}

TEST_F(ListboxTest, TypingNeverMovesTheSelection) {
  list.setFocus();
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home,
                      Qt::Key_Space})
    QTest::keyClick(&list, key);
  QTest::keyClicks(&list, "row 3");  // type-ahead would jump to "Row 3"
  QInputMethodEvent composed;
  composed.setCommitString("Row 1");
  QCoreApplication::sendEvent(&list, &composed);

  EXPECT_EQ(list.ListIndex(), start);
  EXPECT_EQ(changes, 0);
}

}  // namespace
