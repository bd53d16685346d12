#include <QPushButton>
#include <QSlider>

#include "keyboard/keyboard.h"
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
// released keys' notes do, and under the pedal button they join the sustained notes. The
// hands come up before the foot, so that a note the pedal holds is ended once, by the
// pedal, and not a second time by its key.
void Window1::letGoOfKeys() {
  scanKeys([this](int code) { return code == spacebarcode && sustained; });
  scanKeys([](int) { return false; });
}

template <typename KeyDown>
void Window1::scanKeys(KeyDown keyDown) {
  // The pedal is down while the space bar is held or the button stands pressed in.
  if (keyDown(spacebarcode)) sustained = true;
  if (!keyDown(spacebarcode) && !SustainPedal->isChecked()) sustained = false;

  if (!sustained) {
    for (int note : std::as_const(sustainedNotes)) NotePlayer1->PlayNote(note, 0);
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

void Window1::ModifyNote(const QString& action, int note) {
  if (action == QLatin1String("play")) {
    if (sustained) sustainedNotes.append(note);
    NotePlayer1->PlayNote(note, volume->value());
    Keyboard1->KeyPressed(note - 20);
  } else if (action == QLatin1String("stop")) {
    if (!sustained) {
      NotePlayer1->PlayNote(note, 0);
    } else if (!sustainedNotes.contains(note)) {
      // Started before the pedal went down: without this the pedal release would never end it.
      sustainedNotes.append(note);
    }
    Keyboard1->KeyReleased(note - 20);
  }
}
