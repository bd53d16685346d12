/*
 * Recording doubles keep their calls as text; InstalledDoubles swaps them into
 * platform::services() and restores the previous services when destroyed.
 */
#include "test_doubles.h"

void RecordingNotePlayer::PlayNote(int note, int velocity) {
  events.push_back("note " + std::to_string(note) + " " + std::to_string(velocity));
}

void RecordingNotePlayer::setInstrument(int program) {
  instrument_ = program;
  events.push_back("program " + std::to_string(program));
}

InstalledDoubles::InstalledDoubles() : saved_(platform::services()) {
  platform::services() = {&keys, &notes, &urls, &messages};
}

InstalledDoubles::~InstalledDoubles() { platform::services() = saved_; }
