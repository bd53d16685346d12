#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace widgets {

class Graphics;

// A control the program paints itself. It keeps its own drawing surface: draw() paints
// into it at any time, also outside a paint request, and the picture shows at once and
// stays until the next drawing. A paint request from the system (exposure, resize) runs
// the Paint hook, which normally draws the control's resting picture.
class Canvas : public QWidget {
  Q_OBJECT

 public:
  explicit Canvas(QWidget* parent = nullptr);

  void draw(const std::function<void(Graphics&)>& painter);

  std::function<void()> Paint;
  std::function<bool(int x, int y)> MouseDown;  // the result is ignored: no drag handling
  std::function<void(int x, int y)> MouseMove;  // also without a button held
  std::function<void()> MouseExit;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void newSurface();

  QImage surface_;
  bool ownUpdatePending_ = false;  // the next paint shows a drawing, not a system request
  bool painting_ = false;          // the Paint hook is running inside paintEvent
};

}  // namespace widgets
