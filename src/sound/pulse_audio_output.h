#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "sound/audio_output.h"

struct pa_context;
struct pa_mainloop_api;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;
struct timeval;

namespace sound {

// A playback stream of our own on the desktop's PulseAudio server (or PipeWire's PulseAudio
// service). It starts paused; paused, it is corked and asks the server for nothing, so
// neither our process nor the server wakes up for it.
//
// Whatever libpulse reports as failed (a server that goes away, refuses us, never answers,
// or ends our stream) brings the output down to "no server": paused, silent, at no cost.
// The next resume() reaches for the server again, on the output's own thread, so that the
// caller never waits for it.
class PulseAudioOutput : public AudioOutput {
 public:
  // Reaches for the running sound server, never starting one, and waits for its answer;
  // the stream keeps about latencyMicroseconds of sound queued ahead of the sink. Without
  // an answer the output is not connected(). Null only when libpulse cannot run its thread.
  static std::unique_ptr<PulseAudioOutput> open(const std::string& name, int sampleRate,
                                                int latencyMicroseconds, Render render, Lost lost);

  ~PulseAudioOutput() override;
  PulseAudioOutput(const PulseAudioOutput&) = delete;
  PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

  void lock() override;
  void unlock() override;
  void pause() override;
  void resume() override;
  bool paused() const override;
  bool connected() const override;

 private:
  enum class Link { down, reaching, up };

  PulseAudioOutput(std::string name, int sampleRate, int latencyMicroseconds, Render render,
                   Lost lost);

  // All of these run on the output's thread or with its lock held.
  void reach();
  void openStream();
  void start();
  void drop();
  void detach();
  void stopDeadline();
  void releaseDropped();
  void write(size_t bytes);

  static void onContextState(pa_context* context, void* self);
  static void onStreamState(pa_stream* stream, void* self);
  static void onWritable(pa_stream* stream, size_t bytes, void* self);
  static void onNoAnswer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void onReachAgain(pa_mainloop_api*, void* self);
  static void onRelease(pa_mainloop_api*, void* self);

  const std::string name_;
  const int sampleRate_;
  const int latencyMicroseconds_;
  const Render render_;
  const Lost lost_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_time_event* deadline_ = nullptr;  // while reaching: gives up on a server that never answers
  // Dropped from inside their own callbacks, where libpulse still uses them: released after.
  pa_context* droppedContext_ = nullptr;
  pa_stream* droppedStream_ = nullptr;
  Link link_ = Link::down;
  std::chrono::steady_clock::time_point lastReach_;
  std::vector<float> frames_;
  bool paused_ = true;
};

}  // namespace sound
