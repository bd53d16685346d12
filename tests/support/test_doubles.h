#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/services.h"
#include "platform/url_opener.h"
#include "sound/note_player.h"

// A keyboard whose keys a test presses by code. Counts snapshots and remembers which
// codes were asked about, so a test can tell that unmapped keys are never queried.
// press and release tell the owner nothing; reportKeyEvent does, as the display server's
// key events would. The keys are not hidden while the keyboard is elsewhere: the owner
// must not ask then.
class FakeKeyState : public platform::KeyState {
 public:
  void press(int code) { down_.insert(code); }
  void release(int code) { down_.erase(code); }
  void reportKeyEvent() {
    if (keyEventHandler) keyEventHandler();
  }
  void Snapshot() override { ++snapshots; }
  bool AsyncKeyDown(int code) const override {
    queried.push_back(code);
    return down_.count(code) > 0;
  }
  void setKeyEventHandler(std::function<void()> handler) override {
    keyEventHandler = std::move(handler);
  }
  // The display server moves the keyboard away from the followed window, or back to it.
  void setHasKeyboard(bool has) {
    hasKeyboard_ = has;
    if (keyboardHandler) keyboardHandler();
  }
  void followKeyboardOf(std::uintptr_t, std::function<void()> handler) override {
    keyboardHandler = std::move(handler);
  }
  bool HasKeyboard() const override { return hasKeyboard_; }

  std::function<void()> keyEventHandler;
  std::function<void()> keyboardHandler;

  int snapshots = 0;
  mutable std::vector<int> queried;

 private:
  std::set<int> down_;
  bool hasKeyboard_ = true;
};

// Records every note and program change in the note trace's words:
// "note <n> <velocity>" and "program <p>".
class RecordingNotePlayer : public sound::NotePlayer {
 public:
  void PlayNote(int note, int velocity) override;
  void setInstrument(int program) override;
  int instrument() const override { return instrument_; }

  std::vector<std::string> events;

 private:
  int instrument_ = 1;
};

class RecordingUrlOpener : public platform::UrlOpener {
 public:
  void ShowURL(const std::string& url) override { urls.push_back(url); }
  std::vector<std::string> urls;
};

// Records the texts and returns at once, as if the user had pressed OK.
class RecordingMessageBox : public platform::MessageBox {
 public:
  void MsgBox(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// Installs one of each double for the life of the object and puts back what was there.
class InstalledDoubles {
 public:
  InstalledDoubles();
  ~InstalledDoubles();
  InstalledDoubles(const InstalledDoubles&) = delete;
  InstalledDoubles& operator=(const InstalledDoubles&) = delete;

  FakeKeyState keys;
  RecordingNotePlayer notes;
  RecordingUrlOpener urls;
  RecordingMessageBox messages;

 private:
  platform::Services saved_;
};
