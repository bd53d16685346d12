#pragma once

#include <string>
#include <vector>

#include "widgets/graphics.h"

// A drawing surface that draws nothing and records every call as one line of text:
// "setForeColor 66CCFF", "DrawRoundRect 0 0 14 84 3 3", "DrawString \"Q\" 5 130 0 false".
// Colours are six upper-case hex digits, so a test reads like the tables it checks.
class RecordingGraphics : public widgets::Graphics {
 public:
  void setPenWidth(int width) override;
  void setPenHeight(int height) override;
  void setForeColor(std::uint32_t rgb) override;
  void setTextFont(const std::string& font) override;
  void setTextSize(int pixels) override;

  void FillRect(int x, int y, int width, int height) override;
  void DrawRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) override;
  void FillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) override;
  void DrawString(const std::string& text, int x, int y, int wrapWidth, bool condense) override;

  // The recorded calls whose operation name is one of names, in order.
  std::vector<std::string> only(const std::vector<std::string>& names) const;

  std::vector<std::string> calls;
};
