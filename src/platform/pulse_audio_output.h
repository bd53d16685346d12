#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio_output.h"

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace platform {

// A playback stream of our own on the desktop's PulseAudio server (or PipeWire's PulseAudio
// service). It starts paused; paused, it is corked and asks the server for nothing, so
// neither our process nor the server wakes up for it.
class PulseAudioOutput : public AudioOutput {
 public:
  // Connects to the running sound server, never starting one, and opens a paused stream
  // that keeps about latencyMicroseconds of sound queued ahead of the sink. Null when no
  // server answers.
  static std::unique_ptr<PulseAudioOutput> open(const std::string& name, int sampleRate,
                                                int latencyMicroseconds, Render render);

  ~PulseAudioOutput() override;
  PulseAudioOutput(const PulseAudioOutput&) = delete;
  PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

  void lock() override;
  void unlock() override;
  void pause() override;
  void resume() override;
  bool paused() const override;

 private:
  explicit PulseAudioOutput(Render render);

  bool connect(const std::string& name, int sampleRate, int latencyMicroseconds);
  void write(size_t bytes);

  static void onContextState(pa_context* context, void* self);
  static void onStreamState(pa_stream* stream, void* self);
  static void onWritable(pa_stream* stream, size_t bytes, void* self);

  const Render render_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::vector<float> frames_;
  bool paused_ = true;
};

}  // namespace platform
