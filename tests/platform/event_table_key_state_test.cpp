#include "platform/event_table_key_state.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Sends a key event as the platform would deliver it, with the X keycode as scan code.
void sendKey(QWidget& target, QEvent::Type type, quint32 scanCode, bool autoRepeat = false) {
  QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, scanCode, 0, 0, QString(), autoRepeat);
  QApplication::sendEvent(&target, &event);
}

TEST(EventTableKeyState, FollowsPressAndReleaseByScanCodeAndIgnoresKeyRepeat) {
  QWidget window;
  platform::EventTableKeyState keys;
  constexpr quint32 kQ = 24, kSpace = 65;

  sendKey(window, QEvent::KeyPress, kQ);
  sendKey(window, QEvent::KeyPress, kSpace);
  EXPECT_FALSE(keys.AsyncKeyDown(12)) << "answers from the last snapshot only";
  keys.Snapshot();
  EXPECT_TRUE(keys.AsyncKeyDown(12));
  EXPECT_TRUE(keys.AsyncKeyDown(49));
  EXPECT_FALSE(keys.AsyncKeyDown(13));

  // Key repeat delivers release and press pairs while the key is still held.
  sendKey(window, QEvent::KeyRelease, kQ, true);
  keys.Snapshot();
  EXPECT_TRUE(keys.AsyncKeyDown(12));
  sendKey(window, QEvent::KeyPress, kQ, true);

  sendKey(window, QEvent::KeyRelease, kQ);
  keys.Snapshot();
  EXPECT_FALSE(keys.AsyncKeyDown(12));
  EXPECT_TRUE(keys.AsyncKeyDown(49));
}

TEST(EventTableKeyState, AKeyHeldWhenTheApplicationLosesTheFocusCountsAsReleasedUntilPressedAgain) {
  // Its release goes to another application: kept as down, its note would never end.
  QWidget window;
  platform::EventTableKeyState keys;
  sendKey(window, QEvent::KeyPress, 24);

  // What the platform announces when another application takes the focus, and back.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  keys.Snapshot();
  EXPECT_FALSE(keys.AsyncKeyDown(12));

  // Held throughout, it gets no press on the way back, only its release at last: it stays up.
  sendKey(window, QEvent::KeyRelease, 24);
  keys.Snapshot();
  EXPECT_FALSE(keys.AsyncKeyDown(12));
  sendKey(window, QEvent::KeyPress, 24);
  keys.Snapshot();
  EXPECT_TRUE(keys.AsyncKeyDown(12));
}

TEST(EventTableKeyState, KeyEventsWithoutAScanCodeChangeNothing) {
  QWidget window;
  platform::EventTableKeyState keys;
  sendKey(window, QEvent::KeyPress, 0);
  sendKey(window, QEvent::KeyPress, 100000);
  keys.Snapshot();
  for (int code : {0, 12, 49}) EXPECT_FALSE(keys.AsyncKeyDown(code)) << code;
}

}  // namespace
