#pragma once

#include <QRect>
#include <QString>

class QPushButton;
class QWidget;

// What the help and the review window share around their labels.

// The title, a frame with close and minimise buttons but no maximise button, and the
// standard text size that every control inherits.
void applyWindowFrame(QWidget& window, const QString& title);

// The window's "Okay!" push button. It takes no focus and is no default button, so that
// neither the space bar nor Return presses it while the user plays.
QPushButton* createOkayButton(QWidget* window, const QRect& geometry);
