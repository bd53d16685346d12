/*
 * Maps the ANSI virtual key codes that the key map uses to X keycodes. A fixed table pairs each
 * code with the Linux evdev key at the same US keyboard position, and xKeycodeForAnsi scans it and
 * adds the X offset.
 */
#include "ansi_key_codes.h"

#include <linux/input-event-codes.h>

#include <array>
#include <utility>

namespace platform {

namespace {

// The evdev keys sit where the ANSI codes' keys sit on a US keyboard.
constexpr std::array<std::pair<int, int>, 46> kAnsiToEvdev{{
    {0, KEY_A},           {1, KEY_S},          {2, KEY_D},          {3, KEY_F},
    {4, KEY_H},           {5, KEY_G},          {6, KEY_Z},          {7, KEY_X},
    {8, KEY_C},           {9, KEY_V},          {11, KEY_B},         {12, KEY_Q},
    {13, KEY_W},          {14, KEY_E},         {15, KEY_R},         {16, KEY_Y},
    {17, KEY_T},          {18, KEY_1},         {19, KEY_2},         {20, KEY_3},
    {21, KEY_4},          {22, KEY_6},         {23, KEY_5},         {24, KEY_EQUAL},
    {25, KEY_9},          {26, KEY_7},         {27, KEY_MINUS},     {28, KEY_8},
    {29, KEY_0},          {30, KEY_RIGHTBRACE}, {31, KEY_O},        {32, KEY_U},
    {33, KEY_LEFTBRACE},  {34, KEY_I},         {35, KEY_P},         {37, KEY_L},
    {38, KEY_J},          {39, KEY_APOSTROPHE}, {40, KEY_K},        {41, KEY_SEMICOLON},
    {43, KEY_COMMA},      {44, KEY_SLASH},     {45, KEY_N},         {46, KEY_M},
    {47, KEY_DOT},        {49, KEY_SPACE},
}};

// X numbers keys as evdev code plus 8: KEY_A is 30, so ANSI code 0 gives X keycode 38.
constexpr int kEvdevToX = 8;

}  // namespace

int xKeycodeForAnsi(int ansiCode) {
  for (const auto& [ansi, evdev] : kAnsiToEvdev) {
    if (ansi == ansiCode) return evdev + kEvdevToX;
  }
  // Codes with no row, such as 10 or 36, fall through to 0. No real key has keycode 0, because
  // every listed evdev code plus 8 is positive.
  return 0;
}

}  // namespace platform
