/*
 * Checks how the piano window's MapKeys turns the key table into its maps for the chosen range. A
 * parameterised test runs the low, mid and high ranges, reading each range's note from the table
 * row through a pointer-to-member, and expects keys with note 0 to be absent from the note map.
 * Separate tests check that key codes and cleared pressed flags are set for every key even for an
 * unknown range, and that rebuilding clears pressed flags.
 */
#include <QStringList>

#include "key_table.h"
#include "keyboard/keyboard.h"
#include "keyboard/p_key.h"
#include "window1_fixture.h"

namespace {

struct RangeCase {
  const char* range;
  // Selects the KeyTableRow column for this range; 0 in that column means the key plays nothing.
  int KeyTableRow::*notes;
  // Lets gtest print a failing case by its range name.
  friend void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.range; }
};

class KeyMapTest : public Window1Test, public ::testing::WithParamInterface<RangeCase> {};

// Every key of the table, in its order, with the note of the range or no entry at all.
TEST_P(KeyMapTest, RangeMapsEachKeyToTheNoteOfTheTable) {
  const RangeCase& c = GetParam();
  window->keyRangeChoice = c.range;
  window->MapKeys();

  QStringList keys;
  int mapped = 0;
  for (const KeyTableRow& row : kKeyTable) {
    keys << row.key;
    const int note = row.*c.notes;
    if (note == 0) {
      EXPECT_FALSE(window->kMap.contains(row.key)) << row.key << " plays " << window->kMap.value(row.key);
    } else {
      EXPECT_EQ(window->kMap.value(row.key), note) << row.key;
      ++mapped;
    }
  }
  EXPECT_EQ(window->KeyArray, keys);
  EXPECT_EQ(window->kMap.size(), mapped);

  // The letters stand on the keys they play.
  EXPECT_EQ(window->Keyboard1->PKey1(window->kMap.value("q") - 20)->keyLetter, "Q");
  EXPECT_EQ(window->Keyboard1->PKey1(window->kMap.value("/") - 20)->keyLetter, "/");
}

INSTANTIATE_TEST_SUITE_P(Ranges, KeyMapTest,
                         ::testing::Values(RangeCase{"Low", &KeyTableRow::low}, RangeCase{"Mid", &KeyTableRow::mid},
                                           RangeCase{"High", &KeyTableRow::high}),
                         [](const auto& info) { return std::string(info.param.range); });

TEST_F(Window1Test, KeyCodesAndFlagsCoverAllKeysWhateverTheRange) {
  // A range name matching none still fills the code and flag maps, but no notes.
  window->keyRangeChoice = "Nowhere";
  window->MapKeys();

  EXPECT_TRUE(window->kMap.isEmpty());
  for (const KeyTableRow& row : kKeyTable) {
    // Defaults of 999 and true make a missing entry fail instead of passing by chance.
    EXPECT_EQ(window->kcDict.value(row.key, 999), row.code) << row.key;
    EXPECT_EQ(window->kpDict.value(row.key, true), false) << row.key;
  }
  // Those 45 and no more: the space bar is the pedal, no key character.
  EXPECT_EQ(window->kcDict.size(), 45);
  EXPECT_EQ(window->kpDict.size(), 45);
  EXPECT_EQ(window->spacebarcode, 49);
}

TEST_F(Window1Test, RebuildingTheMapForgetsEveryPressedFlag) {
  const auto before = window->kMap;
  // Marks one key held so the rebuild must visibly clear it, while the note map comes back the
  // same.
  window->kpDict["e"] = true;
  window->MapKeys();

  EXPECT_EQ(window->kMap, before);
  for (const QString& k : window->KeyArray) EXPECT_FALSE(window->kpDict.value(k, true)) << k.toStdString();
}

}  // namespace
