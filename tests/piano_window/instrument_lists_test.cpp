#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/listbox.h"
#include "window1_fixture.h"

namespace {

using Events = std::vector<std::string>;

// A fresh, shown piano window for every test, with the note player's start-up events
// already looked at and forgotten.
class InstrumentListsTest : public Window1Test {
 protected:
  void SetUp() override {
    Window1Test::SetUp();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    instruments = window->listbox2;
    categories = window->listbox1;
    startupEvents = doubles.notes.events;
    doubles.notes.events.clear();
  }
  bool shown(int row) {
    return instruments->viewport()->rect().contains(
        instruments->visualItemRect(instruments->topLevelItem(row)));
  }

  platform::Listbox* instruments = nullptr;
  platform::Listbox* categories = nullptr;
  Events startupEvents;
};

TEST_F(InstrumentListsTest, StartsWithAll128InstrumentsAndTheFirstOfBothListsChosen) {
  ASSERT_EQ(instruments->topLevelItemCount(), 128);
  // This program's own wording, where it differs from the standard's names.
  EXPECT_EQ(instruments->cell(0, 0), "Acoustic Grand Piano");
  EXPECT_EQ(instruments->cell(4, 0), "Rhodes Piano");
  EXPECT_EQ(instruments->cell(54, 0), "Synvox");
  EXPECT_EQ(instruments->cell(83, 0), "Chiffer");
  EXPECT_EQ(instruments->cell(127, 0), "Gunshot Table");
  for (int row = 0; row < 128; ++row) {
    EXPECT_EQ(instruments->cell(row, 1), QString::number(row + 1)) << "row " << row;
    EXPECT_EQ(instruments->cell(row, 0), instruments->cell(row, 0).trimmed()) << "row " << row;
  }
  EXPECT_TRUE(instruments->isColumnHidden(1));

  ASSERT_EQ(categories->topLevelItemCount(), 16);
  EXPECT_EQ(categories->headerItem()->text(0), "Instrument Category");
  EXPECT_EQ(categories->cell(0, 0), "Pianos ");
  EXPECT_EQ(categories->cell(15, 0), "Sound Effects ");

  EXPECT_EQ(instruments->ListIndex(), 0);
  EXPECT_EQ(categories->ListIndex(), 0);
  EXPECT_EQ(doubles.notes.instrument(), 1);
  EXPECT_EQ(startupEvents.back(), "program 1");
}

TEST_F(InstrumentListsTest, EachListKeepsTheOtherInStep) {
  struct Choice {
    const char* list;
    int row;
    Events instrumentsSet;
    int instrumentRow, categoryRow;
  };
  const Choice choices[] = {
      {"instrument", 7, {"program 8"}, 7, 0},
      {"instrument", 8, {"program 9"}, 8, 1},
      // The category's change handler must not move the instrument back to row 8.
      {"instrument", 13, {"program 14"}, 13, 1},
      {"instrument", 127, {"program 128"}, 127, 15},
      {"category", 3, {"program 32", "program 25"}, 24, 3},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(std::string(c.list) + " row " + std::to_string(c.row));
    instruments->setListIndex(0);
    doubles.notes.events.clear();

    (c.list == std::string("instrument") ? instruments : categories)->setListIndex(c.row);
    EXPECT_EQ(doubles.notes.events, c.instrumentsSet);
    EXPECT_EQ(instruments->ListIndex(), c.instrumentRow);
    EXPECT_EQ(categories->ListIndex(), c.categoryRow);
    EXPECT_FALSE(window->clickFromListBox2);
  }
}

// Coming from above or from below, the category's first instrument ends in view with as
// many of its followers as the list's height allows: all eight, or it is the top row.
TEST_F(InstrumentListsTest, ChoosingACategoryBringsItsInstrumentsIntoView) {
  for (int from : {0, 15}) {
    SCOPED_TRACE("from category " + std::to_string(from));
    categories->setListIndex(from);
    categories->setListIndex(3);
    EXPECT_TRUE(shown(24));
    EXPECT_TRUE(shown(31) || instruments->visualItemRect(instruments->topLevelItem(24)).top() == 0);
  }
}

TEST_F(InstrumentListsTest, TypingWithTheInstrumentListFocusedChangesNoInstrument) {
  instruments->setListIndex(13);
  doubles.notes.events.clear();
  instruments->setFocus();
  QTest::keyClicks(instruments, "qwerty zxcv asdf 123");
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home})
    QTest::keyClick(instruments, key);
  EXPECT_TRUE(doubles.notes.events.empty());
  EXPECT_EQ(instruments->ListIndex(), 13);
  EXPECT_EQ(categories->ListIndex(), 1);
}

}  // namespace
