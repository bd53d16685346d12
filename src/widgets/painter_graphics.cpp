#include "widgets/painter_graphics.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QString>

#include <algorithm>

namespace widgets {

PainterGraphics::PainterGraphics(QPainter& painter) : painter_(painter), font_(QGuiApplication::font()) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
}

void PainterGraphics::setPenWidth(int width) { penWidth_ = width; }
void PainterGraphics::setPenHeight(int height) { penHeight_ = height; }

void PainterGraphics::setForeColor(std::uint32_t rgb) { color_ = QColor::fromRgb(rgb & 0xFFFFFFu); }

void PainterGraphics::setTextFont(const std::string& font) {
  if (font == "Monaco") {
    font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  } else if (font == "System" || font.empty()) {
    font_ = QGuiApplication::font();
  } else {
    font_ = QFont(QString::fromStdString(font));
  }
  applyFont();
}

void PainterGraphics::setTextSize(int pixels) {
  textPixels_ = pixels;
  applyFont();
}

void PainterGraphics::applyFont() {
  // The fixed-width system font comes with a point size; the program's sizes are pixels.
  if (textPixels_ > 0) font_.setPixelSize(textPixels_);
}

void PainterGraphics::FillRect(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  painter_.fillRect(x, y, width, height, color_);
}

void PainterGraphics::DrawRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) {
  const int pen = std::min(penWidth_, penHeight_);
  if (width <= 0 || height <= 0 || pen <= 0) return;
  // A square pen centred on a path inset by half its width keeps the whole line inside
  // the rectangle; aliased, the arcs then cut exactly the corner pixels.
  QPen stroke(color_, pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  painter_.setPen(stroke);
  painter_.setBrush(Qt::NoBrush);
  const double half = pen / 2.0;
  painter_.drawRoundedRect(QRectF(x + half, y + half, width - pen, height - pen), arcWidth / 2.0,
                           arcHeight / 2.0);
  // A pen wider than high (or the reverse) thickens the sides along the longer dimension.
  if (penWidth_ > pen) {
    const int extra = std::min(penWidth_, width / 2) - pen;
    if (extra > 0) {
      painter_.fillRect(x + pen, y + pen, extra, height - 2 * pen, color_);
      painter_.fillRect(x + width - pen - extra, y + pen, extra, height - 2 * pen, color_);
    }
  }
  if (penHeight_ > pen) {
    const int extra = std::min(penHeight_, height / 2) - pen;
    if (extra > 0) {
      painter_.fillRect(x + pen, y + pen, width - 2 * pen, extra, color_);
      painter_.fillRect(x + pen, y + height - pen - extra, width - 2 * pen, extra, color_);
    }
  }
}

void PainterGraphics::FillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) {
  if (width <= 0 || height <= 0) return;
  // The fill takes the same pixels as a one-pixel outline of the rectangle and its inside.
  painter_.setPen(QPen(color_, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter_.setBrush(color_);
  painter_.drawRoundedRect(QRectF(x + 0.5, y + 0.5, width - 1, height - 1), arcWidth / 2.0,
                           arcHeight / 2.0);
}

void PainterGraphics::DrawString(const std::string& text, int x, int y, int wrapWidth, bool condense) {
  const QString qtext = QString::fromStdString(text);
  painter_.setFont(font_);
  painter_.setPen(color_);
  if (wrapWidth <= 0) {
    painter_.drawText(QPointF(x, y), qtext);
    return;
  }
  const QFontMetrics metrics(font_, painter_.device());
  if (condense) {
    painter_.drawText(QPointF(x, y), metrics.elidedText(qtext, Qt::ElideRight, wrapWidth));
    return;
  }
  // The first line's baseline stays at y; the rest wrap below it.
  const QRect box(x, y - metrics.ascent(), wrapWidth, 1 << 20);
  painter_.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, qtext);
}

}  // namespace widgets
