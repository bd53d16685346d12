/*
 * Gives the help and review windows their shared frame, title and text size, and their Okay
 * button.
 */
#include "launch/window_design.h"

#include <QPushButton>
#include <QWidget>

#include "launch/label_design.h"

void applyWindowFrame(QWidget& window, const QString& title) {
  window.setWindowTitle(title);
  // With CustomizeWindowHint only the listed hints apply, so the frame has no maximise button.
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);
  // Controls inherit this pixel size unless they set their own.
  QFont standard = window.font();
  standard.setPixelSize(kSystemTextSize);
  window.setFont(standard);
}

QPushButton* createOkayButton(QWidget* window, const QRect& geometry) {
  auto* button = new QPushButton(QStringLiteral("Okay!"), window);
  button->setObjectName(QStringLiteral("BevelButton1"));
  button->setGeometry(geometry);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoDefault(false);
  return button;
}
