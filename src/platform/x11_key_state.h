#pragma once

#include <array>
#include <functional>
#include <memory>

#include "platform/key_state.h"

struct _XDisplay;  // Xlib's Display, kept out of every header (its macros break Qt)
class QSocketNotifier;

namespace platform {

// The key state as the X server holds it, with no key repeat: every key held down while
// the followed window has the keyboard, and every key up while it has not.
class X11KeyState : public KeyState {
 public:
  // Asks on the caller's connection, which stays the caller's: no key events are read on
  // it, so the key event handler is never called.
  explicit X11KeyState(_XDisplay* display);

  // Asks on a connection of its own to the server that `display` is connected to. Qt's
  // event reader thread waits on Qt's connection: replies on it two hundred times a second
  // wake that thread too and nearly double our idle cost. Shares `display` if the server
  // takes no second connection. On its own connection it also listens to the server's raw
  // key events (XInput 2.2 or later, which no other program's grab hides) to call the key
  // event handler, and to answer a Snapshot from the last one while no key has changed,
  // and it follows the focus of the window it is given.
  static std::unique_ptr<X11KeyState> connectedLike(_XDisplay* display);

  ~X11KeyState() override;
  X11KeyState(const X11KeyState&) = delete;
  X11KeyState& operator=(const X11KeyState&) = delete;

  void Snapshot() override;  // one XQueryKeymap round trip, or none while no key changed
  bool AsyncKeyDown(int keyCode) const override;
  void setKeyEventHandler(std::function<void()> handler) override;
  void followKeyboardOf(std::uintptr_t window, std::function<void()> handler) override;
  bool HasKeyboard() const override { return focused_ && !grabbedByOther_; }

 private:
  void listenToKeyEvents();
  void takeEvents();
  void takeFocusEvent(int type, int mode, int detail);
  bool keyboardStillHere();
  void readEvents();
  void postReadEvents();
  void selectRawKeyEvents();

  _XDisplay* display_;
  bool ownsDisplay_ = false;
  std::array<char, 32> keys_{};  // one bit per X keycode
  int xinputOpcode_ = -1;
  std::unique_ptr<QSocketNotifier> events_;  // null while no key events are read
  std::function<void()> handler_;
  bool keysCurrent_ = false;  // no key event read since keys_ was asked for
  bool readPosted_ = false;
  bool rawKeysSelected_ = false;
  bool keyChanged_ = false;  // a key event read and not yet acted on

  unsigned long window_ = 0;  // the followed window; 0: none
  std::function<void()> keyboardHandler_;
  bool focused_ = true;  // the focus is in window_, or no window is followed
  bool grabbedByOther_ = false;  // a grab not of the program's own holds the keyboard
  bool keyboardMoved_ = false;  // HasKeyboard changed and keyboardHandler_ not yet told
};

}  // namespace platform
