#pragma once

#include <array>

#include "platform/key_state.h"

struct _XDisplay;  // Xlib's Display, kept out of every header (its macros break Qt)

namespace platform {

// The key state as the X server holds it: every key down on any keyboard, whichever
// window has the focus, and no key repeat.
class X11KeyState : public KeyState {
 public:
  // The display stays the caller's.
  explicit X11KeyState(_XDisplay* display);

  void Snapshot() override;  // one XQueryKeymap round trip
  bool AsyncKeyDown(int keyCode) const override;

 private:
  _XDisplay* display_;
  std::array<char, 32> keys_{};  // one bit per X keycode
};

}  // namespace platform
