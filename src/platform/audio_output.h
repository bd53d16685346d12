#pragma once

#include <functional>

namespace platform {

// A stereo audio stream to the sound server that pulls its sound through a render callback
// on a thread of its own, and that can be paused so that it costs nothing while silent.
//
// The callback runs with the output's lock held; whoever changes what it renders, or pauses
// and resumes the stream, holds the same lock, so a decision made inside the callback and a
// note started outside it can never cross.
class AudioOutput {
 public:
  // Fills frames interleaved stereo frames (left, right, left, ...).
  using Render = std::function<void(float* frames, int count)>;

  virtual ~AudioOutput() = default;

  virtual void lock() = 0;
  virtual void unlock() = 0;

  // With the lock held. While paused the callback is not called and the sound server is
  // asked for nothing; resume() asks for sound again at once.
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual bool paused() const = 0;
};

}  // namespace platform
