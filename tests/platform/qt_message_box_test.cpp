/*
 * Checks platform::QtMessageBox::MsgBox with a zero-delay timer that fires inside the modal box's
 * event loop. The timer records the box's text, text format and button count, then clicks Ok so
 * that MsgBox returns.
 */
#include "platform/qt_message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

TEST(QtMessageBox, ShowsTheTextAsWrittenModallyUntilOkIsPressed) {
  QString shown;
  Qt::TextFormat format = Qt::AutoText;
  int buttons = 0;
  // Runs inside the box's own event loop, which only a modal box has.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no modal message box";
      // Closing whatever other modal widget opened keeps MsgBox from blocking the test forever.
      if (auto* other = QApplication::activeModalWidget()) other->close();
      return;
    }
    shown = box->text();
    format = box->textFormat();
    buttons = static_cast<int>(box->buttons().size());
    box->button(QMessageBox::Ok)->click();
  });

  platform::QtMessageBox().MsgBox("Could not save <settings> & go on");

  EXPECT_EQ(shown, "Could not save <settings> & go on");
  EXPECT_EQ(format, Qt::PlainText) << "angle brackets must not be taken for markup";
  EXPECT_EQ(buttons, 1);
}

}  // namespace
