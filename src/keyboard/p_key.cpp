#include "keyboard/p_key.h"

#include <QMouseEvent>
#include <QPainter>

#include <utility>

#include "widgets/painter_graphics.h"

namespace {

constexpr std::uint32_t kHighlight = 0x66CCFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlackOutline = 0x191919;

// Pixel values computed from reals drop their fraction.
int truncated(double value) { return static_cast<int>(value); }

}  // namespace

PKey::PKey(int index, QWidget* parent) : QWidget(parent), index_(index) {
  setGeometry(0, 136, 100, 100);
  setFocusPolicy(Qt::NoFocus);
}

void PKey::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  widgets::PainterGraphics g(painter);
  PaintKey(g);
}

void PKey::MouseEnter() {
  if (keyType == QLatin1String("black")) emit blackKeyEntered();
  isHovered = true;
  update();
}

// Leaving a key ends only the note that the mouse started on it: a note that a computer key
// holds sounds on, and its key stays shown sounding, however the pointer crosses it.
void PKey::MouseExit() {
  if (std::exchange(mouseHoldsNote_, false)) emit ModifyNote(QStringLiteral("stop"), index_ + 20);
  isHovered = false;
  update();
}

void PKey::MouseDown(int, int) {
  mouseHoldsNote_ = true;
  emit ModifyNote(QStringLiteral("play"), index_ + 20);
}

void PKey::PaintKey(widgets::Graphics& g) {
  pen = 1;
  corner = 3;
  const int p = pen;
  const int c = corner;
  const int W = width();
  const int H = height();
  const int b = blackKeyWidth;
  const int h = blackKeyHeight;
  const int N = truncated(W - 0.5 * b);

  g.setPenWidth(p);
  g.setPenHeight(p);
  const bool black = keyType == QLatin1String("black");
  const std::uint32_t fill = (isHovered || isDown) ? kHighlight : black ? kBlack : kWhite;

  // The lower part of every notched white key: full width below the black keys' depth.
  auto lowerOutline = [&] { g.DrawRoundRect(0, h, W, H - h, c, c); };
  auto lowerFill = [&] { g.FillRect(p, h + p, W - 2 * p, H - h - 2 * p); };

  if (black) {
    g.setForeColor(kBlackOutline);
    g.DrawRoundRect(0, 0, W, H, c, c);
    g.setForeColor(fill);
    g.FillRoundRect(p, p, W - 2 * p, H - 2 * p, c, c);
  } else if (keyType == QLatin1String("white_left")) {
    g.setForeColor(kBlack);
    g.DrawRoundRect(0, 0, N, H, c, c);
    lowerOutline();
    g.setForeColor(fill);
    g.FillRect(p, p, N - 2 * p, H - 2 * p);
    lowerFill();
  } else if (keyType == QLatin1String("white_right")) {
    g.setForeColor(kBlack);
    g.DrawRoundRect(W - N, 0, N, H, c, c);
    lowerOutline();
    g.setForeColor(fill);
    g.FillRect(W - N + p, p, N - 2 * p, H - 2 * p);
    lowerFill();
  } else if (keyType == QLatin1String("white_center")) {
    const int X = truncated((W - 0.5 * N) / 2);
    const int M = truncated(0.5 * N);
    const int X2 = truncated((W - 0.5 * N) / 2 + p);
    const int M2 = truncated(0.5 * N - 2 * p);
    g.setForeColor(kBlack);
    g.DrawRoundRect(X, 0, M, H, c, c);
    lowerOutline();
    g.setForeColor(fill);
    g.FillRect(X2, p, M2, H - 2 * p);
    lowerFill();
  } else if (keyType == QLatin1String("white_solid")) {
    g.setForeColor(kBlack);
    g.DrawRoundRect(0, 0, W, H, c, c);
    g.setForeColor(fill);
    g.FillRect(p, p, W - 2 * p, H - 2 * p);
  }

  PaintLetter(g);
}

void PKey::pressed() {
  isDown = true;
  update();
}

void PKey::released() {
  isDown = false;
  update();
}

void PKey::PaintLetter(widgets::Graphics& g) {
  if (keyLetter.isEmpty()) return;
  const std::string letter = keyLetter.toStdString();
  auto draw = [&](std::uint32_t colour) {
    g.setForeColor(colour);
    g.setTextFont("Monaco");
    g.setTextSize(16);
    g.DrawString(letter, truncated((width() - 10) / 2.0), height() - 10, 0, false);
  };
  if (isWhite) draw(kBlack);
  if (isBlack) draw(kWhite);
}

// Qt gives the key enter and leave events only while no button is held; with a button
// held the key has grabbed the mouse, and its moves tell when the pointer leaves it.
void PKey::enterEvent(QEnterEvent*) {
  pointerInside_ = true;
  MouseEnter();
}

void PKey::leaveEvent(QEvent*) {
  if (!pointerInside_) return;
  pointerInside_ = false;
  MouseExit();
}

void PKey::mousePressEvent(QMouseEvent* event) {
  pointerInside_ = true;  // a press is on the key even if no enter came before it
  const QPoint pos = event->position().toPoint();
  MouseDown(pos.x(), pos.y());
}

void PKey::mouseMoveEvent(QMouseEvent* event) {
  const bool inside = showsPointerAt(event->position().toPoint());
  if (inside == pointerInside_) return;
  pointerInside_ = inside;
  if (inside) {
    MouseEnter();
  } else {
    MouseExit();
  }
}

// The pointer is on this key where the key is visible: over the part of a white key that
// a black key covers, the pointer is on the black key, as it would be without a grab.
bool PKey::showsPointerAt(const QPoint& pos) const {
  if (!rect().contains(pos)) return false;
  const QWidget* parent = parentWidget();
  return parent == nullptr || parent->childAt(mapToParent(pos)) == this;
}
