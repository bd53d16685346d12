#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// The physical state of the keyboard, by the ANSI virtual key codes of the original
// keyboard ("a" 0, "q" 12, "1" 18, space 49). Codes name key positions, not characters,
// so every keyboard layout plays the same notes.
class KeyState {
 public:
  virtual ~KeyState() = default;

  // Reads the whole keyboard at once. The poll calls this once per tick so that one tick
  // costs one round trip to the display server however many keys it asks about.
  virtual void Snapshot() = 0;

  // Whether the key was down at the last Snapshot.
  virtual bool AsyncKeyDown(int keyCode) const = 0;

  // Runs `handler` on the event thread soon after a key goes down or comes up while
  // HasKeyboard(), once for a burst of such changes, so that the poll can take its
  // snapshot at once instead of at its next tick. Never from inside Snapshot. An empty
  // handler stops the calls. Where the platform does not say when keys change, it is never
  // called and the poll's own ticks are all there is.
  virtual void setKeyEventHandler(std::function<void()> handler) {}

  // Follows whether `window` (a top-level window of the program's, by its native id) has
  // the keyboard, as the display server itself decides: another window given the focus,
  // or another program grabbing the keyboard (a screen locker), takes it away at once,
  // while the program's own menus do not. Runs `handler` on the event thread each time
  // HasKeyboard changes, never from inside Snapshot; while it is false, every key counts
  // as up and key events are no longer asked for (one already on its way when the keyboard
  // left may still arrive; it is not acted on). A null window with an empty handler stops
  // following. Where the platform cannot tell, HasKeyboard stays true.
  virtual void followKeyboardOf(std::uintptr_t window, std::function<void()> handler) {}
  virtual bool HasKeyboard() const { return true; }
};

}  // namespace platform
