/*
 * Builds the desktop implementation of each service and writes them into the shared services()
 * table, restoring the table it found once it is destroyed.
 */
#include "real_services.h"

#include <QGuiApplication>

#include <cstdlib>

#include "platform/desktop_url_opener.h"
#include "platform/event_table_key_state.h"
#include "platform/qt_message_box.h"
#include "platform/x11_key_state.h"
#include "sound/fluid_synth_note_player.h"
#include "sound/tracing_note_player.h"

namespace platform {

namespace {

// On X11 with a display, a key state on a connection like Qt's; otherwise the event-table key
// state.
std::unique_ptr<KeyState> keyStateOfThisDisplay() {
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    if (auto* display = x11->display()) return X11KeyState::connectedLike(display);
  }
  return std::make_unique<EventTableKeyState>();
}

}  // namespace

RealServices::RealServices()
    : saved_(services()),
      keyState_(keyStateOfThisDisplay()),
      synth_(std::make_unique<sound::FluidSynthNotePlayer>()),
      urlOpener_(std::make_unique<DesktopUrlOpener>()),
      messageBox_(std::make_unique<QtMessageBox>()) {
  sound::NotePlayer* notePlayer = synth_.get();
  // An empty value counts as unset, and the synthesizer itself is installed.
  if (const char* tracePath = std::getenv("MARIVEL_NOTE_TRACE"); tracePath && *tracePath) {
    trace_ = std::make_unique<sound::TracingNotePlayer>(*synth_, tracePath);
    notePlayer = trace_.get();
  }
  services() = Services{keyState_.get(), notePlayer, urlOpener_.get(), messageBox_.get()};
}

// Runs before the members are destroyed, so the table never points at freed objects.
RealServices::~RealServices() { services() = saved_; }

}  // namespace platform
