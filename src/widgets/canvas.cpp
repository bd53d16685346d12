#include "widgets/canvas.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/painter_graphics.h"

namespace widgets {

Canvas::Canvas(QWidget* parent) : QWidget(parent) {
  // Moves are reported without a button held, as the hover picture needs.
  setMouseTracking(true);
  // paintEvent covers every pixel from the surface: nothing to erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

void Canvas::draw(const std::function<void(Graphics&)>& painter) {
  if (size().isEmpty()) return;
  // A hidden control gets its resize event only when shown; draw at its size anyway.
  if (surface_.deviceIndependentSize() != QSizeF(size())) newSurface();
  {
    QPainter qp(&surface_);
    PainterGraphics graphics(qp);
    painter(graphics);
  }
  // Drawn from inside the Paint hook, the picture goes out with the paint under way;
  // asking for another one would paint forever.
  if (painting_) return;
  ownUpdatePending_ = true;
  update();
}

void Canvas::paintEvent(QPaintEvent*) {
  if (!ownUpdatePending_ && Paint) {
    painting_ = true;
    Paint();
    painting_ = false;
  }
  ownUpdatePending_ = false;
  QPainter(this).drawImage(0, 0, surface_);
}

// The surface is kept at the screen's pixel density so the picture stays sharp; the
// painter still works in the control's own pixels.
void Canvas::newSurface() {
  const qreal ratio = devicePixelRatioF();
  surface_ = QImage(size() * ratio, QImage::Format_RGB32);
  surface_.setDevicePixelRatio(ratio);
  surface_.fill(palette().color(backgroundRole()));
}

void Canvas::resizeEvent(QResizeEvent*) {
  if (surface_.deviceIndependentSize() != QSizeF(size())) newSurface();
  // The system repaints a resized widget; that paint must run the Paint hook, even if
  // a drawing of the old size was still waiting to be shown.
  ownUpdatePending_ = false;
}

void Canvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !MouseDown) return;
  const QPoint at = event->position().toPoint();
  MouseDown(at.x(), at.y());
}

void Canvas::mouseMoveEvent(QMouseEvent* event) {
  if (!MouseMove) return;
  const QPoint at = event->position().toPoint();
  MouseMove(at.x(), at.y());
}

void Canvas::leaveEvent(QEvent*) {
  if (MouseExit) MouseExit();
}

}  // namespace widgets
