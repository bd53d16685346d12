/*
 * Checks the piano window's two linked lists: 16 categories and 128 instruments in program order,
 * whose hidden second column holds the 1-based program number. The fixture shows a fresh window,
 * keeps pointers to both lists and sets aside the note double's start-up events, so each test sees
 * only the events it causes. Choosing a row in either list must bring the other into step and send
 * program changes to the note double, a chosen category must scroll its instruments into view, and
 * typing into the focused instrument list must change nothing.
 */
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/listbox.h"
#include "window1_fixture.h"

namespace {

using Events = std::vector<std::string>;

// Every row of both lists: each category's text, with its one trailing blank, and its eight
// instruments in program order, in this program's own wording where it differs from the
// standard's names ("Rhodes Piano", "Synvox").
struct Category {
  const char* text;
  // Always eight per category, so an instrument's row is 8 times its category row plus its index
  // here.
  const char* instruments[8];
};
// Indexed by category row; the order must match the list's, since row c is compared with entry c.
const Category kCategories[] = {
    {"Pianos ",
     {"Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano", "Rhodes Piano",
      "Chorused Piano", "Harpsichord", "Clavinet"}},
    {"Chromatic Percussion ",
     {"Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer"}},
    {"Organ ",
     {"Draw Organ", "Percussive Organ", "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica",
      "Tango Accordion"}},
    {"Guitar ",
     {"Acoustic Nylon Guitar", "Acoustic Steel Guitar", "Electric Jazz Guitar", "Electric Clean Guitar",
      "Electric Guitar Muted", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics"}},
    {"Bass ",
     {"Wood Bass", "Electric Bass Fingered", "Electric Bass Picked", "Fretless Bass", "Slap Bass 1", "Slap Bass 2",
      "Synth Bass 1", "Synth Bass 2"}},
    {"Strings ",
     {"Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani"}},
    {"Ensemble ",
     {"Acoustic String Ensemble 1", "Acoustic String Ensemble 2", "Synth Strings 1", "Synth Strings 2", "Aah Choir",
      "Ooh Choir", "Synvox", "Orchestra Hit"}},
    {"Brass ",
     {"Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section", "Synth Brass 1",
      "Synth Brass 2"}},
    {"Reed ", {"Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet"}},
    {"Pipe ", {"Piccolo", "Flute", "Recorder", "Pan Flute", "Bottle", "Shakuhachi", "Whistle", "Ocarina"}},
    {"Synth Lead ",
     {"Square Lead", "Saw Lead", "Calliope", "Chiffer", "Synth Lead 1", "Synth Lead 2", "Synth Lead 3",
      "Synth Lead 4"}},
    {"Synth Pad ",
     {"Synth Pad 1", "Synth Pad 2", "Synth Pad 3", "Synth Pad 4", "Synth Pad 5", "Synth Pad 6", "Synth Pad 7",
      "Synth Pad 8"}},
    {"Synth Effects ", {"Ice Rain", "Soundtracks", "Crystal", "Atmosphere", "Bright", "Goblin", "Echoes", "Space"}},
    {"Ethnic ", {"Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bagpipe", "Fiddle", "Shanai"}},
    {"Percussive ",
     {"Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Tom", "Reverse Cymbal"}},
    {"Sound Effects ",
     {"Guitar Fret Noise", "Breath", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause",
      "Gunshot Table"}},
};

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
    // Saved before clearing so the first test can still check the program the window sent while
    // opening.
    startupEvents = doubles.notes.events;
    doubles.notes.events.clear();
  }
  // True only when the row's whole rectangle lies inside the viewport; a row clipped at either
  // edge counts as not shown.
  bool shown(int row) {
    return instruments->viewport()->rect().contains(
        instruments->visualItemRect(instruments->topLevelItem(row)));
  }

  widgets::Listbox* instruments = nullptr;
  widgets::Listbox* categories = nullptr;
  Events startupEvents;
};

TEST_F(InstrumentListsTest, StartsWithAll128InstrumentsAndTheFirstOfBothListsChosen) {
  ASSERT_EQ(instruments->topLevelItemCount(), 128);
  ASSERT_EQ(categories->topLevelItemCount(), 16);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(categories->cell(c, 0).toStdString(), kCategories[c].text) << "category " << c;
    for (int i = 0; i < 8; ++i) {
      // Example: category 3, instrument 0 gives row 24, whose hidden column reads 25.
      const int row = 8 * c + i;
      EXPECT_EQ(instruments->cell(row, 0).toStdString(), kCategories[c].instruments[i]) << "row " << row;
      EXPECT_EQ(instruments->cell(row, 1), QString::number(row + 1)) << "row " << row;
    }
  }
  EXPECT_TRUE(instruments->isColumnHidden(1));
  EXPECT_EQ(categories->headerItem()->text(0), "Instrument Category");

  EXPECT_EQ(instruments->ListIndex(), 0);
  EXPECT_EQ(categories->ListIndex(), 0);
  // Programs are 1-based: row 0 plays program 1, as the start-up event confirms.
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
  // The expected category row is the instrument row divided by 8: row 7 stays in category 0, row 8
  // moves to 1, row 127 to 15. Choosing category 3 expects two program changes, the last being
  // program 25 for its first instrument, row 24.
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
    // Each choice starts from instrument row 0, category 0, with the log emptied, so only this
    // choice's program changes are compared.
    instruments->setListIndex(0);
    doubles.notes.events.clear();

    (c.list == std::string("instrument") ? instruments : categories)->setListIndex(c.row);
    EXPECT_EQ(doubles.notes.events, c.instrumentsSet);
    EXPECT_EQ(instruments->ListIndex(), c.instrumentRow);
    EXPECT_EQ(categories->ListIndex(), c.categoryRow);
    // The flag must be clear after every change, whichever list started it.
    EXPECT_FALSE(window->clickFromListBox2);
  }
}

// Coming from above or from below, the category's first instrument ends in view with as
// many of its followers as the list's height allows: all eight, or it is the top row.
TEST_F(InstrumentListsTest, ChoosingACategoryBringsItsInstrumentsIntoView) {
  // From category 0 the target instruments lie below the view and from 15 above it, so both scroll
  // directions are covered.
  for (int from : {0, 15}) {
    SCOPED_TRACE("from category " + std::to_string(from));
    categories->setListIndex(from);
    categories->setListIndex(3);
    EXPECT_TRUE(shown(24));
    // Row 31 is category 3's last instrument; if the list is too short for all eight, row 24 must
    // sit at the very top instead.
    EXPECT_TRUE(shown(31) || instruments->visualItemRect(instruments->topLevelItem(24)).top() == 0);
  }
}

TEST_F(InstrumentListsTest, TypingWithTheInstrumentListFocusedChangesNoInstrument) {
  instruments->setListIndex(13);
  doubles.notes.events.clear();
  instruments->setFocus();
  // Letters, digits and spaces, then navigation keys: none may send a program or move either list.
  QTest::keyClicks(instruments, "qwerty zxcv asdf 123");
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home})
    QTest::keyClick(instruments, key);
  EXPECT_TRUE(doubles.notes.events.empty());
  EXPECT_EQ(instruments->ListIndex(), 13);
  // Row 13 lies in category 1, since 13 divided by 8 is 1.
  EXPECT_EQ(categories->ListIndex(), 1);
}

}  // namespace
