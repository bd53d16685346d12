#include "pulse_audio_output.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <sched.h>

namespace platform {

namespace {

constexpr int kChannels = 2;

// The priority FluidSynth's own drivers ask for: above ordinary work, below the kernel's
// interrupt threads. Granted to root and to users with an rtprio limit; otherwise the
// thread stays as it is.
constexpr int kRealtimePriority = 60;

void askForRealtime() {
  sched_param param{};
  param.sched_priority = kRealtimePriority;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

bool settled(pa_context_state_t state) {
  return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

bool settled(pa_stream_state_t state) {
  return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
}

}  // namespace

std::unique_ptr<PulseAudioOutput> PulseAudioOutput::open(const std::string& name, int sampleRate,
                                                         int latencyMicroseconds, Render render) {
  std::unique_ptr<PulseAudioOutput> output(new PulseAudioOutput(std::move(render)));
  if (!output->connect(name, sampleRate, latencyMicroseconds)) return nullptr;
  return output;
}

PulseAudioOutput::PulseAudioOutput(Render render) : render_(std::move(render)) {}

bool PulseAudioOutput::connect(const std::string& name, int sampleRate, int latencyMicroseconds) {
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) return false;
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), name.c_str());
  if (!context_) return false;
  pa_context_set_state_callback(context_, onContextState, this);
  // Without a server running there is nothing to play to: starting one of our own would
  // leave a daemon behind, and ALSA is the better fallback.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;

  pa_threaded_mainloop_lock(loop_);
  if (pa_threaded_mainloop_start(loop_) < 0) {
    pa_threaded_mainloop_unlock(loop_);
    return false;
  }
  while (!settled(pa_context_get_state(context_))) pa_threaded_mainloop_wait(loop_);
  bool ready = pa_context_get_state(context_) == PA_CONTEXT_READY;
  if (ready) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(sampleRate), kChannels};
    stream_ = pa_stream_new(context_, "Piano", &spec, nullptr);
    ready = stream_ != nullptr;
  }
  if (ready) {
    pa_stream_set_state_callback(stream_, onStreamState, this);
    pa_stream_set_write_callback(stream_, onWritable, this);
    const pa_sample_spec* spec = pa_stream_get_sample_spec(stream_);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(latencyMicroseconds, spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    // The latency asked for is the whole way to the sink: the server shortens the sink's
    // own buffer to suit us instead of adding its default on top.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    ready = pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) == 0;
    while (ready && !settled(pa_stream_get_state(stream_))) pa_threaded_mainloop_wait(loop_);
    ready = ready && pa_stream_get_state(stream_) == PA_STREAM_READY;
  }
  pa_threaded_mainloop_unlock(loop_);
  return ready;
}

PulseAudioOutput::~PulseAudioOutput() {
  if (!loop_) return;
  pa_threaded_mainloop_lock(loop_);
  if (stream_) {
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  if (context_) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

void PulseAudioOutput::lock() { pa_threaded_mainloop_lock(loop_); }

void PulseAudioOutput::unlock() { pa_threaded_mainloop_unlock(loop_); }

void PulseAudioOutput::pause() {
  if (paused_) return;
  paused_ = true;
  pa_operation_unref(pa_stream_cork(stream_, 1, nullptr, nullptr));
  // What is still queued is the silence that led to the pause; dropped now, it cannot
  // delay the next note by a buffer's length.
  pa_operation_unref(pa_stream_flush(stream_, nullptr, nullptr));
}

void PulseAudioOutput::resume() {
  if (!paused_) return;
  paused_ = false;
  pa_operation_unref(pa_stream_cork(stream_, 0, nullptr, nullptr));
  // The server's request for the emptied buffer may already have come while we were paused:
  // answer it now rather than wait for the next one.
  const size_t writable = pa_stream_writable_size(stream_);
  if (writable != static_cast<size_t>(-1) && writable > 0) write(writable);
}

bool PulseAudioOutput::paused() const { return paused_; }

void PulseAudioOutput::write(size_t bytes) {
  const int count = static_cast<int>(bytes / (sizeof(float) * kChannels));
  if (count <= 0) return;
  frames_.resize(static_cast<size_t>(count) * kChannels);
  render_(frames_.data(), count);
  if (paused_) return;  // the callback paused us: these frames are not wanted
  pa_stream_write(stream_, frames_.data(), static_cast<size_t>(count) * kChannels * sizeof(float),
                  nullptr, 0, PA_SEEK_RELATIVE);
}

void PulseAudioOutput::onContextState(pa_context* context, void* self) {
  auto* output = static_cast<PulseAudioOutput*>(self);
  // Runs on the stream's own thread, the one that renders: the place to raise it.
  if (pa_context_get_state(context) == PA_CONTEXT_READY) askForRealtime();
  pa_threaded_mainloop_signal(output->loop_, 0);
}

void PulseAudioOutput::onStreamState(pa_stream*, void* self) {
  pa_threaded_mainloop_signal(static_cast<PulseAudioOutput*>(self)->loop_, 0);
}

void PulseAudioOutput::onWritable(pa_stream*, size_t bytes, void* self) {
  auto* output = static_cast<PulseAudioOutput*>(self);
  if (!output->paused_) output->write(bytes);
}

}  // namespace platform
