/*
 * Forwards each call to the inner player. If the trace file opened, PlayNote and setInstrument
 * also append one line stamped with CLOCK_MONOTONIC and flush it.
 */
#include "tracing_note_player.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace sound {

namespace {

double monotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds and nanoseconds become milliseconds: tv_sec 12 and tv_nsec 345678000 give 12345.678.
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

TracingNotePlayer::TracingNotePlayer(NotePlayer& inner, const std::string& path)
    // Closed on exec: a web browser that a link starts must not inherit it.
    : inner_(inner), file_(std::fopen(path.c_str(), "ae")) {
  if (!file_) {
    std::fprintf(stderr, "marivel: cannot write the note trace %s: %s\n", path.c_str(),
                 std::strerror(errno));
  }
}

TracingNotePlayer::~TracingNotePlayer() {
  if (file_) std::fclose(file_);
}

void TracingNotePlayer::PlayNote(int note, int velocity) {
  inner_.PlayNote(note, velocity);
  if (!file_) return;
  std::fprintf(file_, "%.3f note %d %d\n", monotonicMilliseconds(), note, velocity);
  std::fflush(file_);
}

void TracingNotePlayer::setInstrument(int program) {
  inner_.setInstrument(program);
  if (!file_) return;
  std::fprintf(file_, "%.3f program %d\n", monotonicMilliseconds(), program);
  std::fflush(file_);
}

// Nothing is written to the trace here; only PlayNote and setInstrument are.
int TracingNotePlayer::instrument() const { return inner_.instrument(); }

}  // namespace sound
