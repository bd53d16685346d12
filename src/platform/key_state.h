#pragma once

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
};

}  // namespace platform
