#pragma once

namespace sound {

// A General MIDI note player on one channel.
class NotePlayer {
 public:
  virtual ~NotePlayer() = default;

  // Starts note (0-127) at velocity 1-127 on the current instrument; velocity 0 ends it.
  virtual void PlayNote(int note, int velocity) = 0;

  // General MIDI program number counted from 1 (1-128); applies to notes started afterwards.
  virtual void setInstrument(int program) = 0;
  virtual int instrument() const = 0;
};

}  // namespace sound
