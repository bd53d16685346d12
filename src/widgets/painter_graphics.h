#pragma once

#include <QColor>
#include <QFont>

#include "widgets/graphics.h"

class QPainter;

namespace widgets {

// The drawing surface on a QPainter. Shapes are drawn without antialiasing so that every
// outline and fill lands on whole pixels: an outline of (x, y, w, h) covers exactly those
// w x h pixels with its pen inside them, and the corner arcs cut the corner pixels.
class PainterGraphics : public Graphics {
 public:
  explicit PainterGraphics(QPainter& painter);

  void setPenWidth(int width) override;
  void setPenHeight(int height) override;
  void setForeColor(std::uint32_t rgb) override;
  void setTextFont(const std::string& font) override;
  void setTextSize(int pixels) override;

  void FillRect(int x, int y, int width, int height) override;
  void DrawRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) override;
  void FillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) override;
  void DrawString(const std::string& text, int x, int y, int wrapWidth, bool condense) override;

 private:
  void applyFont();

  QPainter& painter_;
  int penWidth_ = 1;
  int penHeight_ = 1;
  QColor color_{Qt::black};
  QFont font_;
  int textPixels_ = 0;  // 0: the font's own size
};

}  // namespace widgets
