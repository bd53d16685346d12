#include "pulse_audio_output.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>
#include <sched.h>

#include <utility>

namespace sound {

namespace {

constexpr int kChannels = 2;

// The priority FluidSynth's own drivers ask for: above ordinary work, below the kernel's
// interrupt threads. Granted to root and to users with an rtprio limit; otherwise the
// thread stays as it is.
constexpr int kRealtimePriority = 60;

// A server that is not there is looked for again only when a note wants sound, and no more
// often than this: keys played while there is none cost next to nothing.
constexpr auto kReachInterval = std::chrono::seconds(1);

// A local server answers within milliseconds; one that has not answered by then is hung,
// and waiting for libpulse's own half-minute timeout would hold up the first note as long.
constexpr pa_usec_t kAnswerTimeout = 2 * PA_USEC_PER_SEC;

void askForRealtime() {
  sched_param param{};
  param.sched_priority = kRealtimePriority;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// libpulse gives no operation for a stream it already knows is dead; we never wait for one.
void forget(pa_operation* operation) {
  if (operation) pa_operation_unref(operation);
}

}  // namespace

std::unique_ptr<PulseAudioOutput> PulseAudioOutput::open(const std::string& name, int sampleRate,
                                                         int latencyMicroseconds, Render render,
                                                         Lost lost) {
  std::unique_ptr<PulseAudioOutput> output(
      new PulseAudioOutput(name, sampleRate, latencyMicroseconds, std::move(render), std::move(lost)));
  output->loop_ = pa_threaded_mainloop_new();
  if (!output->loop_ || pa_threaded_mainloop_start(output->loop_) < 0) return nullptr;
  output->lock();
  output->reach();
  while (output->link_ == Link::reaching) pa_threaded_mainloop_wait(output->loop_);
  output->unlock();
  return output;
}

PulseAudioOutput::PulseAudioOutput(std::string name, int sampleRate, int latencyMicroseconds,
                                   Render render, Lost lost)
    : name_(std::move(name)),
      sampleRate_(sampleRate),
      latencyMicroseconds_(latencyMicroseconds),
      render_(std::move(render)),
      lost_(std::move(lost)) {}

PulseAudioOutput::~PulseAudioOutput() {
  if (!loop_) return;
  // Stopped first, so that no callback and no pending retry runs on a half-destroyed output;
  // with its thread gone, nothing else touches the connection.
  pa_threaded_mainloop_stop(loop_);
  detach();
  releaseDropped();
  pa_threaded_mainloop_free(loop_);
}

void PulseAudioOutput::reach() {
  lastReach_ = std::chrono::steady_clock::now();
  link_ = Link::reaching;
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), name_.c_str());
  if (!context_) return drop();
  pa_context_set_state_callback(context_, onContextState, this);
  deadline_ = pa_context_rttime_new(context_, pa_rtclock_now() + kAnswerTimeout, onNoAnswer, this);
  // Without a deadline, a server that never answers would hold us up for libpulse's half
  // minute: given up at once, as one that refuses us is.
  if (!deadline_) return drop();
  // Without a server running there is nothing to play to: starting one of our own would
  // leave a daemon behind. A failure may already have been reported to onContextState.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) drop();
}

void PulseAudioOutput::openStream() {
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(sampleRate_), kChannels};
  stream_ = pa_stream_new(context_, "Piano", &spec, nullptr);
  if (!stream_) return drop();
  pa_stream_set_state_callback(stream_, onStreamState, this);
  pa_stream_set_write_callback(stream_, onWritable, this);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(latencyMicroseconds_, &spec));
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(-1);
  // The latency asked for is the whole way to the sink: the server shortens the sink's
  // own buffer to suit us instead of adding its default on top.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
  if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) drop();
}

// The stream stands and sound is wanted: uncork, and answer at once the server's request
// for the emptied buffer, which may have come while we were paused.
void PulseAudioOutput::start() {
  forget(pa_stream_cork(stream_, 0, nullptr, nullptr));
  const size_t writable = pa_stream_writable_size(stream_);
  if (writable != static_cast<size_t>(-1) && writable > 0) write(writable);
}

void PulseAudioOutput::drop() {
  if (link_ == Link::down) return;
  const bool wasHeard = link_ == Link::up;
  link_ = Link::down;
  paused_ = true;
  detach();
  pa_mainloop_api_once(pa_threaded_mainloop_get_api(loop_), onRelease, this);
  if (lost_) lost_(wasHeard);
  pa_threaded_mainloop_signal(loop_, 0);  // open() may be waiting for the answer
}

// Cuts the context and the stream off from us. They are released later: drop() may run
// inside their own callbacks, where libpulse is still using them.
void PulseAudioOutput::detach() {
  stopDeadline();
  releaseDropped();
  if (stream_) {
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
  }
  if (context_) pa_context_set_state_callback(context_, nullptr, nullptr);
  droppedStream_ = std::exchange(stream_, nullptr);
  droppedContext_ = std::exchange(context_, nullptr);
}

void PulseAudioOutput::stopDeadline() {
  if (deadline_) pa_threaded_mainloop_get_api(loop_)->time_free(deadline_);
  deadline_ = nullptr;
}

void PulseAudioOutput::releaseDropped() {
  if (droppedStream_) {
    if (pa_stream_get_state(droppedStream_) == PA_STREAM_READY) pa_stream_disconnect(droppedStream_);
    pa_stream_unref(droppedStream_);
    droppedStream_ = nullptr;
  }
  if (droppedContext_) {
    if (PA_CONTEXT_IS_GOOD(pa_context_get_state(droppedContext_))) pa_context_disconnect(droppedContext_);
    pa_context_unref(droppedContext_);
    droppedContext_ = nullptr;
  }
}

void PulseAudioOutput::lock() { pa_threaded_mainloop_lock(loop_); }

void PulseAudioOutput::unlock() { pa_threaded_mainloop_unlock(loop_); }

void PulseAudioOutput::pause() {
  if (paused_) return;
  paused_ = true;
  if (link_ != Link::up) return;
  forget(pa_stream_cork(stream_, 1, nullptr, nullptr));
  // What is still queued is the silence that led to the pause; dropped now, it cannot
  // delay the next note by a buffer's length.
  forget(pa_stream_flush(stream_, nullptr, nullptr));
}

void PulseAudioOutput::resume() {
  if (!paused_) return;
  switch (link_) {
    case Link::up:
      paused_ = false;
      start();
      break;
    case Link::reaching:
      paused_ = false;  // the stream starts as soon as it stands
      break;
    case Link::down:
      if (std::chrono::steady_clock::now() - lastReach_ < kReachInterval) break;
      paused_ = false;
      // Looked for on the output's thread: the caller, the window's thread, never waits
      // for the server.
      link_ = Link::reaching;
      pa_mainloop_api_once(pa_threaded_mainloop_get_api(loop_), onReachAgain, this);
      break;
  }
}

bool PulseAudioOutput::paused() const { return paused_; }

bool PulseAudioOutput::connected() const { return link_ == Link::up; }

void PulseAudioOutput::write(size_t bytes) {
  const int count = static_cast<int>(bytes / (sizeof(float) * kChannels));
  if (count <= 0) return;
  frames_.resize(static_cast<size_t>(count) * kChannels);
  render_(frames_.data(), count);
  if (paused_) return;  // the callback paused us: these frames are not wanted
  // A failed write means a failed stream, which its state callback reports.
  pa_stream_write(stream_, frames_.data(), static_cast<size_t>(count) * kChannels * sizeof(float),
                  nullptr, 0, PA_SEEK_RELATIVE);
}

void PulseAudioOutput::onContextState(pa_context* context, void* self) {
  auto* output = static_cast<PulseAudioOutput*>(self);
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
      // Runs on the stream's own thread, the one that renders: the place to raise it.
      askForRealtime();
      output->openStream();
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      output->drop();
      break;
    default:
      break;
  }
}

void PulseAudioOutput::onStreamState(pa_stream* stream, void* self) {
  auto* output = static_cast<PulseAudioOutput*>(self);
  switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
      output->link_ = Link::up;
      output->stopDeadline();
      if (!output->paused_) output->start();
      pa_threaded_mainloop_signal(output->loop_, 0);
      break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      output->drop();
      break;
    default:
      break;
  }
}

void PulseAudioOutput::onWritable(pa_stream*, size_t bytes, void* self) {
  auto* output = static_cast<PulseAudioOutput*>(self);
  if (!output->paused_ && output->link_ == Link::up) output->write(bytes);
}

void PulseAudioOutput::onNoAnswer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  static_cast<PulseAudioOutput*>(self)->drop();
}

void PulseAudioOutput::onReachAgain(pa_mainloop_api*, void* self) {
  auto* output = static_cast<PulseAudioOutput*>(self);
  if (output->link_ == Link::reaching && !output->context_) output->reach();
}

void PulseAudioOutput::onRelease(pa_mainloop_api*, void* self) {
  static_cast<PulseAudioOutput*>(self)->releaseDropped();
}

}  // namespace sound
