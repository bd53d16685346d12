/*
 * Shows a text as plain text in a message box with one OK button, parented to the active window,
 * blocking until closed.
 */
#include "qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace platform {

void QtMessageBox::MsgBox(const std::string& text) {
  QMessageBox box(QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);  // our texts are never markup
  box.setText(QString::fromStdString(text));
  box.setStandardButtons(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace platform
