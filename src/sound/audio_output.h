#pragma once

#include <functional>

namespace sound {

// A stereo audio stream to the sound server that pulls its sound through a render callback
// on a thread of its own, and that can be paused so that it costs nothing while silent.
//
// The callback runs with the output's lock held; whoever changes what it renders, or pauses
// and resumes the stream, holds the same lock, so a decision made inside the callback and a
// note started outside it can never cross.
//
// The sound server may go away and come back at any time (a restart after a device change,
// a crash, a session whose server starts after the program). The output then says so through
// the lost callback and looks for the server again when it is next resumed.
class AudioOutput {
 public:
  // Fills frames interleaved stereo frames (left, right, left, ...).
  using Render = std::function<void(float* frames, int count)>;

  // Called with the output's lock held once the output has fallen silent against its will:
  // the sound server went away (wasHeard true) or a try to reach it failed (false). Nothing
  // rendered before it is heard any more, and the output is paused. It runs on the output's
  // thread, except where the output is being opened: a failure there may be reported on
  // the opener's thread, before open returns.
  using Lost = std::function<void(bool wasHeard)>;

  virtual ~AudioOutput() = default;

  virtual void lock() = 0;
  virtual void unlock() = 0;

  // With the lock held. While paused the callback is not called and the sound server is
  // asked for nothing; resume() asks for sound again at once. While no server is reached,
  // resume() looks for one again, at most about once a second; when it does not look, the
  // output stays paused.
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual bool paused() const = 0;

  // Whether a sound server was reached and the stream to it stands.
  virtual bool connected() const = 0;
};

}  // namespace sound
