#pragma once

#include <QObject>
#include <bitset>

#include "platform/key_state.h"

namespace platform {

// The key state where no X server can be asked (Wayland and other Qt platforms): a table
// kept from the key events the application receives, by native scan code, which Qt
// gives on Linux as the X keycode of the key position. Only keys pressed while one of
// our windows has the focus are seen.
class EventTableKeyState : public QObject, public KeyState {
  Q_OBJECT

 public:
  // Watches every key event of the application for its lifetime.
  explicit EventTableKeyState(QObject* parent = nullptr);
  ~EventTableKeyState() override;

  void Snapshot() override;
  bool AsyncKeyDown(int keyCode) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::bitset<256> down_;
  std::bitset<256> snapshot_;
};

}  // namespace platform
