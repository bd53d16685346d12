#pragma once

#include <cstdint>

namespace values {

// A 24-bit RGB colour, red in the highest byte (0xRRGGBB).
struct Color {
  std::uint32_t rgb = 0;

  friend bool operator==(Color, Color) = default;
};

}  // namespace values
