#include "x11_key_state.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include "platform/ansi_key_codes.h"

// Xlib last: its macros (Bool, Status, None...) clash with names in other headers.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace platform {

X11KeyState::X11KeyState(_XDisplay* display) : display_(display) {}

std::unique_ptr<X11KeyState> X11KeyState::connectedLike(_XDisplay* display) {
  Display* own = XOpenDisplay(XDisplayString(display));
  if (!own) return std::make_unique<X11KeyState>(display);
  auto keys = std::make_unique<X11KeyState>(own);
  keys->ownsDisplay_ = true;
  keys->listenToKeyEvents();
  return keys;
}

// Every change of the key map starts as a raw event of some keyboard attached to a master,
// XTEST's included. From XInput 2.2 on the server sends them to every client that selects
// them on the root window, also while another client grabs the keyboard; before 2.2 a grab
// hid them, and then a snapshot could not be trusted to still hold.
void X11KeyState::listenToKeyEvents() {
  int firstEvent, firstError;
  if (!XQueryExtension(display_, "XInputExtension", &xinputOpcode_, &firstEvent, &firstError)) {
    return;
  }
  int major = 2, minor = 2;
  if (XIQueryVersion(display_, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
    return;
  }
  unsigned char bits[XIMaskLen(XI_RawKeyRelease)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
  XFlush(display_);
  events_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
  QObject::connect(events_.get(), &QSocketNotifier::activated, [this] { readKeyEvents(); });
}

X11KeyState::~X11KeyState() {
  events_.reset();  // before its descriptor closes
  if (ownsDisplay_) XCloseDisplay(display_);
}

// Reads every event that has come, from the socket and from Xlib's queue alike; true if
// one of them was a key going down or coming up.
bool X11KeyState::takeKeyEvents() {
  bool keyChanged = false;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.xcookie.type == GenericEvent && event.xcookie.extension == xinputOpcode_) {
      keyChanged = true;
    }
  }
  return keyChanged;
}

void X11KeyState::readKeyEvents() {
  readPosted_ = false;
  if (!takeKeyEvents()) return;
  keysCurrent_ = false;
  // A copy: the handler may replace itself.
  if (auto handler = handler_) handler();
}

void X11KeyState::Snapshot() {
  if (events_) {
    // A key event already sent counts even if not yet read: what changed before this
    // moment must show in this snapshot.
    if (takeKeyEvents()) keysCurrent_ = false;
    if (keysCurrent_) return;
  }
  XQueryKeymap(display_, keys_.data());
  if (!events_) return;
  keysCurrent_ = true;
  // Events read in along with the reply wait in Xlib's queue, where the socket notifier
  // cannot see them; their handler call must not come from inside this snapshot.
  if (!readPosted_ && XEventsQueued(display_, QueuedAfterReading) > 0) {
    readPosted_ = true;
    QMetaObject::invokeMethod(events_.get(), [this] { readKeyEvents(); }, Qt::QueuedConnection);
  }
}

bool X11KeyState::AsyncKeyDown(int keyCode) const {
  const int keycode = xKeycodeForAnsi(keyCode);
  if (keycode == 0) return false;
  return (keys_[keycode >> 3] & (1 << (keycode & 7))) != 0;
}

void X11KeyState::setKeyEventHandler(std::function<void()> handler) {
  handler_ = std::move(handler);
  keysCurrent_ = false;  // a new listener's first snapshot asks the server
}

}  // namespace platform
