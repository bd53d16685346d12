#pragma once

#include <cstdio>
#include <string>

#include "sound/note_player.h"

namespace sound {

// Passes every call on to another note player and appends a line for it to a trace file,
// so that tests and measurements can watch a running program:
//   <CLOCK_MONOTONIC milliseconds, three decimals> note <n> <velocity>
//   <CLOCK_MONOTONIC milliseconds, three decimals> program <p>
// Each line is flushed at once. The time is taken when the inner player has the call.
class TracingNotePlayer : public NotePlayer {
 public:
  // The inner player stays the caller's. A file that cannot be opened is reported in one
  // line on stderr; the notes still play.
  TracingNotePlayer(NotePlayer& inner, const std::string& path);
  ~TracingNotePlayer() override;
  TracingNotePlayer(const TracingNotePlayer&) = delete;
  TracingNotePlayer& operator=(const TracingNotePlayer&) = delete;

  void PlayNote(int note, int velocity) override;
  void setInstrument(int program) override;
  int instrument() const override;

 private:
  NotePlayer& inner_;
  std::FILE* file_;
};

}  // namespace sound
