#include "keyboard/keyboard.h"

#include <QTest>
#include <gtest/gtest.h>

#include <map>

#include "key_table.h"
#include "keyboard/p_key.h"

namespace {

// A shown keyboard of the given size with its keys created, as the piano window opens it.
// Shown, because Qt delivers the resize of a hidden widget only when it is shown.
struct OpenKeyboard {
  explicit OpenKeyboard(int width, int height = 140) {
    keyboard.resize(width, height);
    keyboard.Open();
    keyboard.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&keyboard));
  }
  Keyboard keyboard;
};

struct Placed {
  int index;
  const char* type;
  int left;
};

TEST(Keyboard, LaysOutTheKeysAsTheWorkedExamplesAtEveryResize) {
  struct Example {
    int width;
    int white;
    int black;
    std::vector<Placed> keys;
  };
  const Example examples[] = {
      {1040, 20, 14,
       {{1, "white_left", 0},    {2, "black", 13},         {3, "white_right", 20},  {4, "white_left", 40},
        {5, "black", 53},        {6, "white_center", 60},  {7, "black", 73},        {8, "white_right", 80},
        {9, "white_left", 100},  {10, "black", 113},       {11, "white_center", 120}, {12, "black", 133},
        {13, "white_center", 140}, {14, "black", 153},     {15, "white_right", 160}, {16, "white_left", 180},
        {87, "white_right", 1000}, {88, "white_solid", 1020}}},
      // An odd black width moves every key after a black key one pixel to the left.
      {1144, 22, 15,
       {{1, "white_left", 0}, {2, "black", 14}, {3, "white_right", 21}, {4, "white_left", 43},
        {5, "black", 57}, {6, "white_center", 64}, {7, "black", 78}, {8, "white_right", 85},
        {9, "white_left", 107}, {88, "white_solid", 1086}}},
  };

  OpenKeyboard open(1040);
  Keyboard& keyboard = open.keyboard;
  ASSERT_TRUE(keyboard.PianoIsReady);
  for (const Example& example : examples) {
    keyboard.resize(example.width, 140);  // the Resized event lays the keys out again
    for (const Placed& placed : example.keys) {
      const PKey* key = keyboard.PKey1(placed.index);
      ASSERT_NE(key, nullptr);
      const bool black = std::string(placed.type) == "black";
      EXPECT_EQ(key->keyType.toStdString(), placed.type) << example.width << " key " << placed.index;
      EXPECT_EQ(key->geometry(), QRect(placed.left, 0, black ? example.black : example.white, black ? 84 : 140))
          << example.width << " key " << placed.index;
    }
  }
}

TEST(Keyboard, KeyKindsAndSizesFollowThePatternAtEveryWidth) {
  // Black widths for the white widths the window allows: 0.7 x white, fraction dropped.
  const std::map<int, int> blackWidthAt = {{1040, 14}, {1144, 15}, {1300, 17}, {1560, 21}, {2080, 28}};
  OpenKeyboard open(1040);
  Keyboard& keyboard = open.keyboard;
  EXPECT_EQ(keyboard.pianoLayout.size(), 88);
  for (const auto& [width, blackWidth] : blackWidthAt) {
    keyboard.resize(width, 140);
    int whites = 0;
    for (int k = 1; k <= 88; ++k) {
      const PKey* key = keyboard.PKey1(k);
      const char letter = keyboard.pianoLayout.at(k - 1).toLatin1();
      EXPECT_EQ(key->isBlack, letter == 'b');
      EXPECT_EQ(key->isWhite, letter != 'b');
      EXPECT_EQ(key->y(), 0);
      EXPECT_EQ(key->blackKeyWidth, blackWidth);
      EXPECT_EQ(key->blackKeyHeight, 84);
      EXPECT_EQ(key->size(), key->isBlack ? QSize(blackWidth, 84) : QSize(width / 52, 140)) << width << " " << k;
      whites += key->isWhite;
    }
    EXPECT_EQ(whites, 52);
  }
  EXPECT_EQ(keyboard.PKey1(0), nullptr);
  EXPECT_EQ(keyboard.PKey1(89), nullptr);
}

// Before Open there is nothing to lay out; from then on PianoIsReady alone lets a resize
// lay the keys out again.
TEST(Keyboard, ResizeLaysOutOnlyOnceThePianoIsReady) {
  Keyboard keyboard;
  keyboard.show();
  keyboard.resize(1144, 140);
  EXPECT_FALSE(keyboard.PianoIsReady);
  EXPECT_EQ(keyboard.PKey1(1), nullptr);
  keyboard.Open();
  EXPECT_EQ(keyboard.PKey1(88)->x(), 1086);

  keyboard.PianoIsReady = false;
  keyboard.resize(1040, 140);
  EXPECT_EQ(keyboard.PKey1(88)->x(), 1086);
  keyboard.PianoIsReady = true;
  keyboard.resize(1092, 140);
  EXPECT_EQ(keyboard.PKey1(88)->x(), 1071);
}

QStringList keyList() {
  QStringList keys;
  for (const KeyTableRow& row : kKeyTable) keys << row.key;
  return keys;
}

QHash<QString, int> keyMap(int KeyTableRow::*range) {
  QHash<QString, int> map;
  for (const KeyTableRow& row : kKeyTable)
    if (row.*range != 0) map.insert(row.key, row.*range);
  return map;
}

// The letters on the keys, by key index.
std::map<int, std::string> letters(const Keyboard& keyboard) {
  std::map<int, std::string> shown;
  for (int k = 1; k <= 88; ++k)
    if (!keyboard.PKey1(k)->keyLetter.isEmpty()) shown[k] = keyboard.PKey1(k)->keyLetter.toStdString();
  return shown;
}

TEST(Keyboard, PaintAllKeysPutsEachMappedLetterOnTheKeyItPlays) {
  struct RangeCase {
    const char* range;
    int KeyTableRow::*notes;
    std::map<int, std::string> spot;  // a few letters the worked examples name
    size_t count;
  };
  const RangeCase cases[] = {
      {"Mid", &KeyTableRow::mid, {{26, "1"}, {27, "Q"}, {63, "/"}, {44, "["}}, 38},
      {"Low", &KeyTableRow::low, {{1, "Q"}, {38, "'"}}, 38},
      {"High", &KeyTableRow::high, {{52, "Q"}, {88, "/"}, {85, ","}}, 37},
  };
  OpenKeyboard open(1040);
  Keyboard& keyboard = open.keyboard;
  for (const RangeCase& c : cases) {
    const QHash<QString, int> map = keyMap(c.notes);
    keyboard.PaintAllKeys(map, keyList(), c.range);
    const std::map<int, std::string> shown = letters(keyboard);
    EXPECT_EQ(shown.size(), c.count) << c.range;  // and none left from the range before
    for (auto it = map.begin(); it != map.end(); ++it) {
      const int key = it.value() - 20;  // the key that the character's note sounds on
      ASSERT_TRUE(shown.count(key)) << c.range << " key " << key;
      EXPECT_EQ(QString::fromStdString(shown.at(key)), it.key().toUpper()) << c.range << " key " << key;
    }
    for (const auto& [key, letter] : c.spot) EXPECT_EQ(shown.at(key), letter) << c.range;
  }
}

TEST(Keyboard, PaintAllKeysWithAnotherRangeCountsAsHighAndAnEmptyMapClearsEveryLetter) {
  OpenKeyboard open(1040);
  Keyboard& keyboard = open.keyboard;
  EXPECT_EQ(letters(keyboard).size(), 88u);  // every key carries "A" until the first map

  keyboard.PaintAllKeys(keyMap(&KeyTableRow::high), keyList(), "high");
  EXPECT_EQ(letters(keyboard).at(52), "Q");

  keyboard.PaintAllKeys({}, keyList(), "Mid");
  EXPECT_TRUE(letters(keyboard).empty());

  // A map longer than the keys above the offset places no letter beyond key 88: the 38
  // characters of "Mid" from key 52 leave out the last one, "/".
  keyboard.PaintAllKeys(keyMap(&KeyTableRow::mid), keyList(), "High");
  EXPECT_EQ(letters(keyboard).size(), 37u);
  EXPECT_EQ(letters(keyboard).at(88), ";");
}

TEST(Keyboard, PressedKeyStaysShownThroughLayoutUntilReleased) {
  OpenKeyboard open(1040);
  Keyboard& keyboard = open.keyboard;
  keyboard.PaintAllKeys(keyMap(&KeyTableRow::mid), keyList(), "Mid");
  keyboard.PKey1(30)->isHovered = true;  // under the pointer, not pressed

  keyboard.KeyPressed(27);
  keyboard.resize(2080, 140);
  PKey* key = keyboard.PKey1(27);
  ASSERT_FALSE(key->isHovered);  // the highlight below comes from the press alone
  EXPECT_TRUE(key->isDown);
  EXPECT_EQ(key->keyLetter, "Q");
  EXPECT_EQ(key->width(), 40);
  EXPECT_TRUE(keyboard.PKey1(30)->isHovered);
  const QPoint lowerPart(20, 120);
  EXPECT_EQ(key->grab().toImage().pixel(lowerPart), qRgb(0x66, 0xCC, 0xFF));

  keyboard.KeyReleased(27);
  EXPECT_FALSE(key->isDown);
  EXPECT_EQ(key->grab().toImage().pixel(lowerPart), qRgb(0xFF, 0xFF, 0xFF));
  keyboard.KeyReleased(31);  // never pressed: stays released
  EXPECT_FALSE(keyboard.PKey1(31)->isDown);

  for (int outside : {0, -1, 89, 1000}) {  // nothing happens, nothing breaks
    keyboard.KeyPressed(outside);
    keyboard.KeyReleased(outside);
  }
}

}  // namespace
