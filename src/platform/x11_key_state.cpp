#include "x11_key_state.h"

#include "platform/ansi_key_codes.h"

// Xlib last: its macros (Bool, Status, None...) clash with names in other headers.
#include <X11/Xlib.h>

namespace platform {

X11KeyState::X11KeyState(_XDisplay* display) : display_(display) {}

std::unique_ptr<X11KeyState> X11KeyState::connectedLike(_XDisplay* display) {
  Display* own = XOpenDisplay(XDisplayString(display));
  if (!own) return std::make_unique<X11KeyState>(display);
  auto keys = std::make_unique<X11KeyState>(own);
  keys->ownsDisplay_ = true;
  return keys;
}

X11KeyState::~X11KeyState() {
  if (ownsDisplay_) XCloseDisplay(display_);
}

void X11KeyState::Snapshot() { XQueryKeymap(display_, keys_.data()); }

bool X11KeyState::AsyncKeyDown(int keyCode) const {
  const int keycode = xKeycodeForAnsi(keyCode);
  if (keycode == 0) return false;
  return (keys_[keycode >> 3] & (1 << (keycode & 7))) != 0;
}

}  // namespace platform
