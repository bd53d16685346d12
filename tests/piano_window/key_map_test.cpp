#include <QStringList>

#include "keyboard/keyboard.h"
#include "keyboard/p_key.h"
#include "window1_fixture.h"

namespace {

struct RangeCase {
  const char* range;
  QStringList unmapped;
  int first, last;  // the notes of "q" and "/"
  int count;
  int lowest, highest;
};

class KeyMapTest : public Window1Test, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(KeyMapTest, RangeMapsAnUnbrokenRunOfNotes) {
  const RangeCase& c = GetParam();
  window->keyRangeChoice = c.range;
  window->MapKeys();

  EXPECT_EQ(window->KeyArray.size(), 45);
  EXPECT_EQ(window->kMap.size(), c.count);
  QStringList unmapped;
  for (const QString& k : window->KeyArray) {
    if (!window->kMap.contains(k)) unmapped << k;
  }
  EXPECT_EQ(unmapped, c.unmapped);
  EXPECT_EQ(window->kMap.value("q"), c.first);
  EXPECT_EQ(window->kMap.value("/"), c.last);

  // Taken in KeyArray order the mapped notes rise one semitone at a time.
  int expected = c.lowest;
  for (const QString& k : window->KeyArray) {
    if (window->kMap.contains(k)) EXPECT_EQ(window->kMap.value(k), expected++) << k.toStdString();
  }
  EXPECT_EQ(expected - 1, c.highest);

  // The letters stand on the keys they play.
  EXPECT_EQ(window->Keyboard1->PKey1(c.first - 20)->keyLetter, "Q");
  EXPECT_EQ(window->Keyboard1->PKey1(c.last - 20)->keyLetter, "/");
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, KeyMapTest,
    ::testing::Values(RangeCase{"Low", {"1", "3", "6", "0", "a", "g", "k"}, 21, 57, 38, 21, 58},
                      RangeCase{"Mid", {"2", "5", "9", "=", "f", "j", "'"}, 47, 83, 38, 46, 83},
                      RangeCase{"High", {"1", "4", "8", "-", "d", "h", ";", "'"}, 72, 108, 37, 72, 108}),
    [](const auto& info) { return std::string(info.param.range); });

TEST_F(Window1Test, KeyCodesAndFlagsCoverAllKeysWhateverTheRange) {
  window->keyRangeChoice = "Nowhere";
  window->MapKeys();

  EXPECT_TRUE(window->kMap.isEmpty());
  EXPECT_EQ(window->kcDict.size(), 45);
  EXPECT_EQ(window->kpDict.size(), 45);
  EXPECT_EQ(window->spacebarcode, 49);
  const std::pair<const char*, unsigned> codes[] = {{"a", 0}, {"q", 12}, {"1", 18}, {"/", 44}, {"'", 39}, {"m", 46}};
  for (const auto& [key, code] : codes) EXPECT_EQ(window->kcDict.value(key), code) << key;
  // The space bar is the pedal, no key character.
  EXPECT_FALSE(window->kcDict.contains(" "));
}

TEST_F(Window1Test, RebuildingTheMapForgetsEveryPressedFlag) {
  const auto before = window->kMap;
  window->kpDict["e"] = true;
  window->MapKeys();

  EXPECT_EQ(window->kMap, before);
  for (const QString& k : window->KeyArray) EXPECT_FALSE(window->kpDict.value(k, true)) << k.toStdString();
}

}  // namespace
