/*
 * Checks platform::xKeycodeForAnsi, which turns a key-position code into an X keycode. It tests a
 * dozen known US-keyboard positions, checks that all 46 codes in kProgramCodes land on distinct
 * keycodes inside the X range, and checks that codes the table lacks (negative, skipped or too
 * large) give 0.
 */
#include "platform/ansi_key_codes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The key codes of the 45 note keys and the space bar.
constexpr int kProgramCodes[] = {18, 12, 19, 13, 20, 14, 21, 15, 23, 17, 22, 16, 26, 32, 28, 34,
                                 25, 31, 29, 35, 27, 33, 24, 30, 0,  6,  1,  7,  2,  8,  3,  9,
                                 5,  11, 4,  45, 38, 46, 40, 43, 37, 47, 41, 44, 39, 49};

TEST(AnsiKeyCodes, NameTheKeyPositionsOfAUsKeyboard) {
  struct Case {
    const char* key;
    int ansi;
    int x;
  };
  // X keycodes as an X server with evdev numbering has them for these positions.
  const Case cases[] = {{"a", 0, 38},  {"q", 12, 24},  {"1", 18, 10},  {"space", 49, 65},
                        {"/", 44, 61}, {"'", 39, 48},  {"=", 24, 21},  {"5", 23, 14},
                        {"6", 22, 15}, {"]", 30, 35},  {"m", 46, 58},  {".", 47, 60}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::xKeycodeForAnsi(c.ansi), c.x) << c.key;
  }
}

TEST(AnsiKeyCodes, EveryKeyTheProgramAsksAboutHasItsOwnKeycode) {
  std::set<int> keycodes;
  for (int code : kProgramCodes) {
    const int keycode = platform::xKeycodeForAnsi(code);
    // X keycodes run from 8 to 255, so the 0 returned for an unmapped code fails here.
    EXPECT_GE(keycode, 8) << code;
    EXPECT_LT(keycode, 256) << code;
    keycodes.insert(keycode);
  }
  // The set drops duplicates, so its size equals the 46 entries only if no two codes share a
  // keycode.
  EXPECT_EQ(keycodes.size(), std::size(kProgramCodes));
}

TEST(AnsiKeyCodes, CodesOutsideTheTableNameNoKey) {
  for (int code : {-1, 10, 36, 42, 48, 50, 1000}) {
    EXPECT_EQ(platform::xKeycodeForAnsi(code), 0) << code;
  }
}

}  // namespace
