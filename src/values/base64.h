#pragma once

#include <string>
#include <string_view>

namespace values {

// Standard alphabet with "=" padding, cut into lines of lineWidth characters separated by
// CR LF (the last line holds the rest); a lineWidth of 0 or less gives one line.
std::string EncodeBase64(std::string_view bytes, int lineWidth);

// Skips line ends, TABs, blanks and every other character outside the alphabet, and stops
// at the first "=". Trailing bits that make no whole byte are dropped.
std::string DecodeBase64(std::string_view text);

}  // namespace values
