#pragma once

namespace sound {
class NotePlayer;
}

namespace platform {

class KeyState;
class MessageBox;
class UrlOpener;

// The services through which the program reaches the desktop. main() installs the real
// ones once at start-up; a test installs its doubles. The installer keeps ownership.
struct Services {
  KeyState* keyState = nullptr;
  sound::NotePlayer* notePlayer = nullptr;
  UrlOpener* urlOpener = nullptr;
  MessageBox* messageBox = nullptr;
};

Services& services();

}  // namespace platform
