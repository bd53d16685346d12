#pragma once

#include <QLabel>
#include <functional>

// A label that acts as a link: it acts the moment the mouse button goes down on it, so
// releasing the button elsewhere does not cancel the action.
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

  // Gets the press position relative to the label; the result is ignored, as a link wants
  // nothing more of the press.
  std::function<bool(int x, int y)> MouseDown;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};
