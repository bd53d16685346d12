#include "event_table_key_state.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "platform/ansi_key_codes.h"

namespace platform {

EventTableKeyState::EventTableKeyState(QObject* parent) : QObject(parent) {
  qApp->installEventFilter(this);
  // A key released while another application has the focus sends us no release: forget
  // every key when we lose the focus, so that no note is left sounding for a key that is
  // up. A key still held then stays up for us until it is pressed again: on Wayland Qt
  // makes key repeat itself and stops it with the focus, and it reports no press for a key
  // already held when the focus comes back (nor does Qt 6.4 let us ask for those keys).
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) down_.reset();
          });
}

EventTableKeyState::~EventTableKeyState() { qApp->removeEventFilter(this); }

void EventTableKeyState::Snapshot() { snapshot_ = down_; }

bool EventTableKeyState::AsyncKeyDown(int keyCode) const {
  const int keycode = xKeycodeForAnsi(keyCode);
  return keycode != 0 && snapshot_.test(static_cast<std::size_t>(keycode));
}

bool EventTableKeyState::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const quint32 code = key->nativeScanCode();
    // The repeat's release is followed at once by another press: only a real release
    // (not auto-repeated) lets a key go up.
    if (code > 0 && code < down_.size()) {
      if (type == QEvent::KeyPress) {
        down_.set(code);
      } else if (!key->isAutoRepeat()) {
        down_.reset(code);
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace platform
