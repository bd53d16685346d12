#include "keyboard/keyboard.h"

#include <QTest>
#include <gtest/gtest.h>

#include <map>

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

TEST(Keyboard, ResizeBeforeOpenLaysNothingOut) {
  Keyboard keyboard;
  keyboard.show();
  keyboard.resize(1144, 140);
  EXPECT_FALSE(keyboard.PianoIsReady);
  EXPECT_EQ(keyboard.PKey1(1), nullptr);
  keyboard.Open();
  EXPECT_EQ(keyboard.PKey1(88)->x(), 1086);
}

// The key map of the three ranges, in key-list order: character, then its note in
// "Low", "Mid" and "High" (0: the range leaves it unmapped).
struct MapRow {
  const char* key;
  int low, mid, high;
};
const MapRow kKeyMap[] = {
    {"1", 0, 46, 0},     {"q", 21, 47, 72},   {"2", 22, 0, 73},    {"w", 23, 48, 74},   {"3", 0, 49, 75},
    {"e", 24, 50, 76},   {"4", 25, 51, 0},    {"r", 26, 52, 77},   {"5", 27, 0, 78},    {"t", 28, 53, 79},
    {"6", 0, 54, 80},    {"y", 29, 55, 81},   {"7", 30, 56, 82},   {"u", 31, 57, 83},   {"8", 32, 58, 0},
    {"i", 33, 59, 84},   {"9", 34, 0, 85},    {"o", 35, 60, 86},   {"0", 0, 61, 87},    {"p", 36, 62, 88},
    {"-", 37, 63, 0},    {"[", 38, 64, 89},   {"=", 39, 0, 90},    {"]", 40, 65, 91},   {"a", 0, 66, 92},
    {"z", 41, 67, 93},   {"s", 42, 68, 94},   {"x", 43, 69, 95},   {"d", 44, 70, 0},    {"c", 45, 71, 96},
    {"f", 46, 0, 97},    {"v", 47, 72, 98},   {"g", 0, 73, 99},    {"b", 48, 74, 100},  {"h", 49, 75, 0},
    {"n", 50, 76, 101},  {"j", 51, 0, 102},   {"m", 52, 77, 103},  {"k", 0, 78, 104},   {",", 53, 79, 105},
    {"l", 54, 80, 106},  {".", 55, 81, 107},  {";", 56, 82, 0},    {"/", 57, 83, 108},  {"'", 58, 0, 0},
};

QStringList keyList() {
  QStringList keys;
  for (const MapRow& row : kKeyMap) keys << row.key;
  return keys;
}

QHash<QString, int> keyMap(int MapRow::*range) {
  QHash<QString, int> map;
  for (const MapRow& row : kKeyMap)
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
    int MapRow::*notes;
    std::map<int, std::string> spot;  // a few letters the worked examples name
    size_t count;
  };
  const RangeCase cases[] = {
      {"Mid", &MapRow::mid, {{26, "1"}, {27, "Q"}, {63, "/"}, {44, "["}}, 38},
      {"Low", &MapRow::low, {{1, "Q"}, {38, "'"}}, 38},
      {"High", &MapRow::high, {{52, "Q"}, {88, "/"}, {85, ","}}, 37},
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

  keyboard.PaintAllKeys(keyMap(&MapRow::high), keyList(), "high");
  EXPECT_EQ(letters(keyboard).at(52), "Q");

  keyboard.PaintAllKeys({}, keyList(), "Mid");
  EXPECT_TRUE(letters(keyboard).empty());

  // A map longer than the keys above the offset places no letter beyond key 88: the 38
  // characters of "Mid" from key 52 leave out the last one, "/".
  keyboard.PaintAllKeys(keyMap(&MapRow::mid), keyList(), "High");
  EXPECT_EQ(letters(keyboard).size(), 37u);
  EXPECT_EQ(letters(keyboard).at(88), ";");
}

TEST(Keyboard, PressedKeyStaysShownThroughLayoutUntilReleased) {
  OpenKeyboard open(1040);
  Keyboard& keyboard = open.keyboard;
  keyboard.PaintAllKeys(keyMap(&MapRow::mid), keyList(), "Mid");
  keyboard.PKey1(27)->isHovered = true;

  keyboard.KeyPressed(27);
  keyboard.resize(2080, 140);
  PKey* key = keyboard.PKey1(27);
  EXPECT_TRUE(key->isDown);
  EXPECT_TRUE(key->isHovered);
  EXPECT_EQ(key->keyLetter, "Q");
  EXPECT_EQ(key->width(), 40);
  EXPECT_EQ(key->grab().toImage().pixel(20, 120), qRgb(0x66, 0xCC, 0xFF));

  keyboard.KeyReleased(27);
  EXPECT_FALSE(key->isDown);
  keyboard.KeyReleased(30);  // never pressed: stays released
  EXPECT_FALSE(keyboard.PKey1(30)->isDown);

  for (int outside : {0, -1, 89, 1000}) {  // nothing happens, nothing breaks
    keyboard.KeyPressed(outside);
    keyboard.KeyReleased(outside);
  }
}

}  // namespace
