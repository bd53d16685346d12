// The piano window's key poll and note operation: the tick that turns the keys held on the
// keyboard into note starts and ends, the sustain pedal, and ModifyNote, through which the
// mouse plays too. Apart from window1.cpp, which builds the window, so that every rule of
// when a note starts and ends reads in one file.

#include <QPushButton>
#include <QSlider>

#include "keyboard/keyboard.h"
#include "keyboard/p_key.h"
#include "piano_window/window1.h"
#include "platform/key_state.h"
#include "platform/services.h"
#include "sound/note_player.h"

void Window1::Timer1_Action() {
  platform::KeyState& keys = *platform::services().keyState;
  // One look at the whole keyboard per tick, however many keys the tick asks about.
  keys.Snapshot();
  scanKeys([&keys](int code) { return keys.AsyncKeyDown(code); });
}

// Losing the keyboard counts as every key coming up, the space bar too: the notes end as
// released keys' notes do, and under the pedal button they join the sustained notes.
void Window1::letGoOfKeys() {
  scanKeys([](int) { return false; });
}

template <typename KeyDown>
void Window1::scanKeys(KeyDown keyDown) {
  // The pedal is down while the space bar is held or the button stands pressed in.
  if (keyDown(spacebarcode)) sustained = true;
  if (!keyDown(spacebarcode) && !SustainPedal->isChecked()) sustained = false;

  // Lifting the pedal ends the notes whose keys are up. A key still held keeps its note, as
  // on a piano, and its release ends it, once. That is also so for a key that this very
  // tick finds up: its flag still says held, and the scan below ends its note.
  if (!sustained) {
    for (int note : std::as_const(sustainedNotes)) {
      if (!noteHeld(note)) NotePlayer1->PlayNote(note, 0);
    }
    sustainedNotes.clear();
  }

  for (const QString& keyChar : std::as_const(KeyArray)) {
    tempkey = keyChar;
    const auto mapped = kMap.constFind(keyChar);
    if (mapped == kMap.constEnd()) continue;
    const bool down = keyDown(static_cast<int>(kcDict.value(keyChar)));
    bool& pressed = kpDict[keyChar];
    if (down && !pressed) {
      pressed = true;
      ModifyNote(QStringLiteral("play"), mapped.value());
    } else if (!down && pressed) {
      pressed = false;
      ModifyNote(QStringLiteral("stop"), mapped.value());
    }
  }
}

bool Window1::noteHeld(int note) const {
  for (auto key = kMap.cbegin(); key != kMap.cend(); ++key) {
    if (key.value() == note && kpDict.value(key.key())) return true;
  }
  const PKey* onScreen = Keyboard1->PKey1(note - 20);
  return onScreen && onScreen->MouseHoldsNote();
}

void Window1::ModifyNote(const QString& action, int note) {
  if (action == QLatin1String("play")) {
    if (sustained) sustainedNotes.append(note);
    NotePlayer1->PlayNote(note, volume->value());
    Keyboard1->KeyPressed(note - 20);
  } else if (action == QLatin1String("stop")) {
    // The mouse and a computer key may hold the same note: it sounds on, and its key shows
    // it, until the last of them lets go.
    if (noteHeld(note)) return;
    if (!sustained) {
      NotePlayer1->PlayNote(note, 0);
    } else if (!sustainedNotes.contains(note)) {
      // Started before the pedal went down: without this the pedal release would never end it.
      sustainedNotes.append(note);
    }
    Keyboard1->KeyReleased(note - 20);
  }
}
