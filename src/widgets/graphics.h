#pragma once

#include <cstdint>
#include <string>

namespace widgets {

// A control's drawing surface, with the drawing operations the painted controls use.
// Coordinates are whole pixels from the control's top-left corner. An outline of
// (x, y, w, h) covers exactly those w x h pixels, its pen drawn inside them.
class Graphics {
 public:
  virtual ~Graphics() = default;

  virtual void setPenWidth(int width) = 0;
  virtual void setPenHeight(int height) = 0;
  virtual void setForeColor(std::uint32_t rgb) = 0;  // 0xRRGGBB
  virtual void setTextFont(const std::string& font) = 0;  // "System", or "Monaco" for fixed width
  virtual void setTextSize(int pixels) = 0;

  virtual void FillRect(int x, int y, int width, int height) = 0;
  virtual void DrawRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) = 0;
  virtual void FillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) = 0;
  // y is the baseline; a wrap width of 0 draws on one line.
  virtual void DrawString(const std::string& text, int x, int y, int wrapWidth, bool condense) = 0;
};

}  // namespace widgets
