#pragma once

#include <array>
#include <memory>

#include "platform/key_state.h"

struct _XDisplay;  // Xlib's Display, kept out of every header (its macros break Qt)

namespace platform {

// The key state as the X server holds it: every key down on any keyboard, whichever
// window has the focus, and no key repeat.
class X11KeyState : public KeyState {
 public:
  // Asks on the caller's connection, which stays the caller's.
  explicit X11KeyState(_XDisplay* display);

  // Asks on a connection of its own to the server that `display` is connected to. Qt's
  // event reader thread waits on Qt's connection: replies on it two hundred times a second
  // wake that thread too and nearly double our idle cost. Shares `display` if the server
  // takes no second connection.
  static std::unique_ptr<X11KeyState> connectedLike(_XDisplay* display);

  ~X11KeyState() override;
  X11KeyState(const X11KeyState&) = delete;
  X11KeyState& operator=(const X11KeyState&) = delete;

  void Snapshot() override;  // one XQueryKeymap round trip
  bool AsyncKeyDown(int keyCode) const override;

 private:
  _XDisplay* display_;
  bool ownsDisplay_ = false;
  std::array<char, 32> keys_{};  // one bit per X keycode
};

}  // namespace platform
