#include "x11_key_state.h"

#include <QApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <utility>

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
  events_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
  QObject::connect(events_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

X11KeyState::~X11KeyState() {
  events_.reset();  // before its descriptor closes
  if (ownsDisplay_) XCloseDisplay(display_);
}

// The raw key events are every program's keys: they are asked for only while someone
// listens and the keyboard is ours, so that what is typed elsewhere stops reaching us as
// soon as we hear that the keyboard has gone. Those already on their way are not acted on.
void X11KeyState::selectRawKeyEvents() {
  const bool wanted = handler_ && HasKeyboard();
  if (!events_ || wanted == rawKeysSelected_) return;
  unsigned char bits[XIMaskLen(XI_RawKeyRelease)] = {};
  if (wanted) {
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
  }
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
  XFlush(display_);
  rawKeysSelected_ = wanted;
  // Keys may have changed unseen while no events came.
  keysCurrent_ = false;
}

// Reads every event that has come, from the socket and from Xlib's queue alike, in the
// order the server sent them: a key that changes after the keyboard has gone must not
// count.
void X11KeyState::takeEvents() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.xcookie.type == GenericEvent && event.xcookie.extension == xinputOpcode_) {
      keyChanged_ = true;
    } else if ((event.type == FocusIn || event.type == FocusOut) && event.xfocus.window == window_) {
      takeFocusEvent(event.type, event.xfocus.mode, event.xfocus.detail);
    }
  }
}

void X11KeyState::takeFocusEvent(int type, int mode, int detail) {
  const bool had = HasKeyboard();
  // Where the focus follows the pointer the window is not active either; a move inside
  // the window leaves the keyboard where it is.
  if (detail == NotifyPointer || (type == FocusOut && detail == NotifyInferior)) return;
  // A keyboard grab is the program's own while one of its menus is open: Qt grabs the
  // keyboard for it, and the menu is still the piano's.
  const bool ownGrab = QApplication::activePopupWidget() != nullptr;
  if (type == FocusIn) {
    // Ungrab: a grab that had taken the keyboard from the focus has ended.
    if (mode == NotifyNormal || mode == NotifyUngrab || mode == NotifyWhileGrabbed) {
      focused_ = true;
      grabbedByOther_ = mode == NotifyWhileGrabbed && !ownGrab;
    }
  } else if (mode == NotifyGrab) {
    grabbedByOther_ = !ownGrab;
  } else if (mode == NotifyNormal || mode == NotifyWhileGrabbed) {
    focused_ = false;
  }
  if (HasKeyboard() != had) {
    keyboardMoved_ = true;
    selectRawKeyEvents();
  }
}

void X11KeyState::readEvents() {
  readPosted_ = false;
  takeEvents();
  // Copies: a handler may replace either handler.
  if (std::exchange(keyboardMoved_, false)) {
    if (auto handler = keyboardHandler_) handler();
  }
  if (std::exchange(keyChanged_, false) && HasKeyboard()) {
    keysCurrent_ = false;
    if (auto handler = handler_) handler();
  }
}

// Events read in along with a reply wait in Xlib's queue, where the socket notifier cannot
// see them; they must not be acted on from inside a snapshot either.
void X11KeyState::postReadEvents() {
  if (readPosted_) return;
  readPosted_ = true;
  QMetaObject::invokeMethod(events_.get(), [this] { readEvents(); }, Qt::QueuedConnection);
}

void X11KeyState::Snapshot() {
  if (events_) {
    // An event already sent counts even if not yet read: what changed before this moment
    // must show in this snapshot.
    if (!keyboardStillHere()) return;
    if (std::exchange(keyChanged_, false)) keysCurrent_ = false;
    if (keysCurrent_) return;
  }
  XQueryKeymap(display_, keys_.data());
  if (!events_) return;
  // Without raw key events no change would be heard of: then every snapshot asks.
  keysCurrent_ = rawKeysSelected_;
  // The server sent the events before its reply, and Xlib queued them while it waited: a
  // focus change among them means the keys in the reply were already typed elsewhere.
  if (keyboardStillHere() && keyChanged_) postReadEvents();
}

// Takes the events that have come and tells whether the keyboard is still ours; if not,
// every key counts as up. What it took is acted on later, never from inside a snapshot.
bool X11KeyState::keyboardStillHere() {
  takeEvents();
  if (keyboardMoved_) postReadEvents();
  if (HasKeyboard()) return true;
  keys_.fill(0);
  keysCurrent_ = false;
  return false;
}

bool X11KeyState::AsyncKeyDown(int keyCode) const {
  const int keycode = xKeycodeForAnsi(keyCode);
  if (keycode == 0) return false;
  return (keys_[keycode >> 3] & (1 << (keycode & 7))) != 0;
}

void X11KeyState::setKeyEventHandler(std::function<void()> handler) {
  handler_ = std::move(handler);
  keysCurrent_ = false;  // a new listener's first snapshot asks the server
  selectRawKeyEvents();
}

void X11KeyState::followKeyboardOf(std::uintptr_t window, std::function<void()> handler) {
  // No events are read on the caller's connection (its toolkit reads them), nor on our own
  // where the server has no XInput 2.2: there is nothing to follow with, and the keyboard
  // counts as ours.
  if (!events_) return;
  keyboardHandler_ = std::move(handler);
  if (window == window_) return;
  // An earlier window's focus events are told apart by their window; it is not deselected,
  // as it may be gone by now, and asking about a window that is gone is an error.
  window_ = window;
  if (window_) {
    // Selected before asking, so that no change after the answer goes unseen.
    XSelectInput(display_, window_, FocusChangeMask);
    Window focus;
    int revertTo;
    XGetInputFocus(display_, &focus, &revertTo);
    focused_ = focus == window_;
  } else {
    focused_ = true;
  }
  grabbedByOther_ = false;
  keyboardMoved_ = false;
  selectRawKeyEvents();
}

}  // namespace platform
