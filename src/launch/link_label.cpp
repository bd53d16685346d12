/*
 * A left press calls MouseDown, when set, with its position in the label; accepting every press
 * keeps it from the parent.
 */
#include "launch/link_label.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && MouseDown) {
    const QPoint at = event->position().toPoint();
    MouseDown(at.x(), at.y());
  }
  event->accept();
}
