#include "x11_key_state.h"

#include "platform/ansi_key_codes.h"

// Xlib last: its macros (Bool, Status, None...) clash with names in other headers.
#include <X11/Xlib.h>

namespace platform {

X11KeyState::X11KeyState(_XDisplay* display) : display_(display) {}

void X11KeyState::Snapshot() { XQueryKeymap(display_, keys_.data()); }

bool X11KeyState::AsyncKeyDown(int keyCode) const {
  const int keycode = xKeycodeForAnsi(keyCode);
  if (keycode == 0) return false;
  return (keys_[keycode >> 3] & (1 << (keycode & 7))) != 0;
}

}  // namespace platform
