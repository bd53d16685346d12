#pragma once

namespace platform {

// The X keycode of the key position that an ANSI virtual key code names, or 0 for a
// code the program never asks about. X servers on Linux number keys as the kernel's
// evdev code plus 8, whatever the keyboard layout, so the answer names a position.
// Covers the 45 note keys and the space bar.
int xKeycodeForAnsi(int ansiCode);

}  // namespace platform
