// The piano window's key map: which key position plays which note in each of the three
// ranges. Apart from window1.cpp, which builds the window, so that the table and the one
// method that reads it stand together.

#include <utility>

#include "keyboard/keyboard.h"
#include "piano_window/window1.h"

namespace {

struct KeyRow {
  const char* keyChar;
  unsigned keyCode;  // ANSI virtual key code of the key position
  int low, mid, high;  // the note in each range; 0 where the range leaves the key silent
};

// In pitch order. The odd rows are the white notes, the even rows the black notes between
// them where there is one.
constexpr KeyRow kKeys[] = {
    {"1", 18, 0, 46, 0},    {"q", 12, 21, 47, 72},  {"2", 19, 22, 0, 73},   {"w", 13, 23, 48, 74},
    {"3", 20, 0, 49, 75},   {"e", 14, 24, 50, 76},  {"4", 21, 25, 51, 0},   {"r", 15, 26, 52, 77},
    {"5", 23, 27, 0, 78},   {"t", 17, 28, 53, 79},  {"6", 22, 0, 54, 80},   {"y", 16, 29, 55, 81},
    {"7", 26, 30, 56, 82},  {"u", 32, 31, 57, 83},  {"8", 28, 32, 58, 0},   {"i", 34, 33, 59, 84},
    {"9", 25, 34, 0, 85},   {"o", 31, 35, 60, 86},  {"0", 29, 0, 61, 87},   {"p", 35, 36, 62, 88},
    {"-", 27, 37, 63, 0},   {"[", 33, 38, 64, 89},  {"=", 24, 39, 0, 90},   {"]", 30, 40, 65, 91},
    {"a", 0, 0, 66, 92},    {"z", 6, 41, 67, 93},   {"s", 1, 42, 68, 94},   {"x", 7, 43, 69, 95},
    {"d", 2, 44, 70, 0},    {"c", 8, 45, 71, 96},   {"f", 3, 46, 0, 97},    {"v", 9, 47, 72, 98},
    {"g", 5, 0, 73, 99},    {"b", 11, 48, 74, 100}, {"h", 4, 49, 75, 0},    {"n", 45, 50, 76, 101},
    {"j", 38, 51, 0, 102},  {"m", 46, 52, 77, 103}, {"k", 40, 0, 78, 104},  {",", 43, 53, 79, 105},
    {"l", 37, 54, 80, 106}, {".", 47, 55, 81, 107}, {";", 41, 56, 82, 0},   {"/", 44, 57, 83, 108},
    {"'", 39, 58, 0, 0},
};

constexpr int kSpaceBarCode = 49;

}  // namespace

void Window1::MapKeys() {
  // A key held through a change of range would otherwise keep its old note sounding with
  // nothing left to end it: let go of it now, through the pedal, and let the next tick start
  // the key's note in the new range.
  for (const QString& keyChar : std::as_const(KeyArray)) {
    if (std::exchange(kpDict[keyChar], false) && kMap.contains(keyChar)) {
      ModifyNote(QStringLiteral("stop"), kMap.value(keyChar));
    }
  }

  KeyArray.clear();
  for (const KeyRow& row : kKeys) KeyArray.append(QString::fromLatin1(row.keyChar));

  kMap = {};
  kcDict = {};
  kpDict = {};
  for (const QString& keyChar : KeyArray) kpDict.insert(keyChar, false);

  int KeyRow::*column = nullptr;
  if (keyRangeChoice == QLatin1String("Low")) column = &KeyRow::low;
  else if (keyRangeChoice == QLatin1String("Mid")) column = &KeyRow::mid;
  else if (keyRangeChoice == QLatin1String("High")) column = &KeyRow::high;
  if (column) {
    for (const KeyRow& row : kKeys) {
      if (row.*column) kMap.insert(QString::fromLatin1(row.keyChar), row.*column);
    }
  }

  for (const KeyRow& row : kKeys) kcDict.insert(QString::fromLatin1(row.keyChar), row.keyCode);
  spacebarcode = kSpaceBarCode;

  Keyboard1->PaintAllKeys(kMap, KeyArray, keyRangeChoice);
}
