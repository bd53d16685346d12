// Key-to-sound through the real X server and the real sound server: presses a key with
// XTEST, as a keyboard does, and finds the first sample of its note at the sink, recorded
// from the null sink's monitor on the same CLOCK_MONOTONIC.
//
//   key_to_sound [presses (default 100)] [long silence s (default 20)] [key (default q)]
//                [presses after 4 s of silence (default 5)]
//
// The program's window must be the active one and nothing else may play to the sink. A
// press comes only after 50 ms of exact silence at the sink, at a random moment within the
// program's 5 ms poll period. Most presses find the program's stream still running (the
// last note's tail ended under its idle time ago); a few come after the stream has corked
// (4 s of silence), and the last one after the long silence.
//
// Timing: each recorded fragment is stamped on arrival, less the record stream's reported
// latency; a sample's time is its fragment's, less the samples after it.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "bench_clock.h"

namespace {

constexpr int kRate = 44100;

// The monitor's samples as they arrive: when the sound last started after silence, and
// since when it has been silent.
struct Monitor {
  std::mutex mutex;
  double silentSince = -1;   // time of the first zero sample of the current silence, -1 while sounding
  double soundStarted = -1;  // time of the first sample after the latest silence
  pa_stream* stream = nullptr;

  void take(const float* samples, size_t count, double lastSampleMs) {
    std::lock_guard lock(mutex);
    for (size_t i = 0; i < count; ++i) {
      const double t = lastSampleMs - static_cast<double>(count - 1 - i) * 1e3 / kRate;
      if (samples[i] == 0.0f) {
        if (silentSince < 0) silentSince = t;
      } else if (silentSince >= 0 || soundStarted < 0) {
        silentSince = -1;
        soundStarted = t;
      }
    }
  }
};

void onRead(pa_stream* stream, size_t, void* data) {
  auto* monitor = static_cast<Monitor*>(data);
  const double arrived = nowMs();
  pa_usec_t latency = 0;
  int negative = 0;
  if (pa_stream_get_latency(stream, &latency, &negative) < 0 || negative) latency = 0;
  const void* bytes = nullptr;
  size_t length = 0;
  while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &bytes, &length) == 0) {
    if (length == 0) break;
    if (bytes) {
      monitor->take(static_cast<const float*>(bytes), length / sizeof(float),
                    arrived - static_cast<double>(latency) / 1e3);
    }
    pa_stream_drop(stream);
  }
}

void onState(pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }
void onStreamState(pa_stream*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

bool startRecording(Monitor& monitor, pa_threaded_mainloop* loop) {
  pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(loop), "key_to_sound");
  pa_context_set_state_callback(context, onState, loop);
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  pa_threaded_mainloop_lock(loop);
  pa_threaded_mainloop_start(loop);
  while (pa_context_get_state(context) != PA_CONTEXT_READY) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) return false;
    pa_threaded_mainloop_wait(loop);
  }
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, 1};
  monitor.stream = pa_stream_new(context, "key_to_sound", &spec, nullptr);
  pa_stream_set_state_callback(monitor.stream, onStreamState, loop);
  pa_stream_set_read_callback(monitor.stream, onRead, &monitor);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(1000, &spec));
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                    PA_STREAM_AUTO_TIMING_UPDATE);
  if (pa_stream_connect_record(monitor.stream, "null.monitor", &attr, flags) < 0) return false;
  while (pa_stream_get_state(monitor.stream) != PA_STREAM_READY) {
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(monitor.stream))) return false;
    pa_threaded_mainloop_wait(loop);
  }
  pa_threaded_mainloop_unlock(loop);
  return true;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * v.size())) - 1);
  return v[i];
}

void summary(const char* what, const std::vector<double>& v) {
  if (v.empty()) return;
  std::printf("%-40s n=%3zu  median %6.2f ms  p99 %6.2f ms  min %6.2f  max %6.2f\n", what, v.size(),
              percentile(v, 0.5), percentile(v, 0.99), *std::min_element(v.begin(), v.end()),
              *std::max_element(v.begin(), v.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::atoi(argv[1]) : 100;
  const double longSilenceMs = (argc > 2 ? std::atof(argv[2]) : 20) * 1e3;
  const char* key = argc > 3 ? argv[3] : "q";
  const int afterCorkPresses = argc > 4 ? std::atoi(argv[4]) : 5;

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key));
  Monitor monitor;
  pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
  if (!startRecording(monitor, loop)) {
    std::fprintf(stderr, "cannot record null.monitor\n");
    return 1;
  }
  std::mt19937 random(42);

  // One press after the sink has been silent for at least quietMs; -1 when no note came.
  auto press = [&](double quietMs) {
    for (;;) {
      {
        std::lock_guard lock(monitor.mutex);
        if (monitor.silentSince >= 0 && nowMs() - monitor.silentSince >= quietMs) break;
      }
      sleepMs(5);
    }
    sleepMs(std::uniform_real_distribution<double>(0, 5)(random));
    const double down = nowMs();
    XTestFakeKeyEvent(display, code, True, 0);
    XFlush(display);
    double heard = -1;
    while (nowMs() - down < 1000) {
      {
        std::lock_guard lock(monitor.mutex);
        if (monitor.soundStarted >= down) {
          heard = monitor.soundStarted;
          break;
        }
      }
      sleepMs(0.2);
    }
    sleepMs(60);
    XTestFakeKeyEvent(display, code, False, 0);
    XFlush(display);
    return heard < 0 ? -1 : heard - down;
  };

  std::vector<double> running, afterCork, all;
  int lost = 0;
  auto keep = [&](std::vector<double>& into, double ms) {
    if (ms < 0) {
      ++lost;
      return;
    }
    into.push_back(ms);
    all.push_back(ms);
  };
  for (int i = 0; i < presses; ++i) keep(running, press(50));
  for (int i = 0; i < afterCorkPresses; ++i) keep(afterCork, press(4000));
  const double afterLongSilence = press(longSilenceMs);
  keep(afterCork, afterLongSilence);

  summary("presses, stream running", running);
  summary("presses after 4 s or more of silence", afterCork);
  std::printf("%-40s %.2f ms\n", "press after the long silence", afterLongSilence);
  summary("all presses", all);
  if (lost) std::printf("presses with no sound within 1 s: %d\n", lost);
  XCloseDisplay(display);
  return lost ? 1 : 0;
}
