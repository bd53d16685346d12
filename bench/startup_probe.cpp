// Starts a program and reports how long after its start the X server maps its window of
// the given title, and the program's peak resident memory then and after a settling time.
// Given a key, it also gives the window the keyboard and holds the key down from the moment
// the window maps, as a player who starts at once, and reports when the program's stream on
// the sound server (PULSE_SERVER) first plays: when that key's note can be heard.
//
//   startup_probe [--key <key>] <title> <settle-ms> <program> [arguments...]
//
// Prints one line: mapped_ms=<ms> [first_note_ms=<ms>] peak_rss_at_map_kb=<kB> peak_rss_kb=<kB>
// The clock starts just before the fork; the X server reports the map as MapNotify on the
// root window, which needs no window manager. first_note_ms is -1 when no stream played
// within 10 s.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <pulse/pulseaudio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_clock.h"

namespace {

long peakRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

bool hasTitle(Display* display, Window window, const char* title) {
  char* name = nullptr;
  const bool match = XFetchName(display, window, &name) && name && std::strcmp(name, title) == 0;
  if (name) XFree(name);
  return match;
}

// The sound server, asked over and over whether any stream plays (is not corked).
class SoundServer {
 public:
  SoundServer() : loop_(pa_mainloop_new()), context_(pa_context_new(pa_mainloop_get_api(loop_), "startup_probe")) {
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
    while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) &&
           pa_context_get_state(context_) != PA_CONTEXT_READY) {
      pa_mainloop_iterate(loop_, 1, nullptr);
    }
  }
  ~SoundServer() {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_mainloop_free(loop_);
  }
  bool ready() const { return pa_context_get_state(context_) == PA_CONTEXT_READY; }

  bool aStreamPlays() {
    playing_ = false;
    pa_operation* op = pa_context_get_sink_input_info_list(context_, onSinkInput, this);
    if (!op) return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_mainloop_iterate(loop_, 1, nullptr);
    pa_operation_unref(op);
    return playing_;
  }

 private:
  static void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* self) {
    if (eol == 0 && info && !info->corked) static_cast<SoundServer*>(self)->playing_ = true;
  }

  pa_mainloop* loop_;
  pa_context* context_;
  bool playing_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const char* key = nullptr;
  if (argc > 2 && std::strcmp(argv[1], "--key") == 0) {
    key = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s [--key <key>] <title> <settle-ms> <program> [arguments...]\n", argv[0]);
    return 2;
  }
  const char* title = argv[1];
  const int settleMs = std::atoi(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup_probe: cannot open the display\n");
    return 2;
  }
  const KeyCode keycode = key ? XKeysymToKeycode(display, XStringToKeysym(key)) : 0;
  SoundServer server;
  if (key && (keycode == 0 || !server.ready())) {
    std::fprintf(stderr, "startup_probe: no key %s, or no sound server to listen to\n", key);
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const double start = nowMs();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[3], argv + 3);
    std::perror("startup_probe: exec");
    _exit(127);
  }

  double mapped = -1;
  Window window = 0;
  while (mapped < 0 && nowMs() - start < 10000) {
    if (!XPending(display)) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && hasTitle(display, event.xmap.window, title)) {
      mapped = nowMs();
      window = event.xmap.window;
    }
  }
  const long rssAtMap = peakRssKb(child);
  double firstNote = -1;
  if (key && mapped >= 0) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XSync(display, False);
    while (firstNote < 0 && nowMs() - start < 10000) {
      if (server.aStreamPlays()) firstNote = nowMs();
      else sleepMs(1);
    }
  }
  const double settleUntil = (mapped < 0 ? nowMs() : mapped) + settleMs;
  if (nowMs() < settleUntil) sleepMs(settleUntil - nowMs());
  const long rss = peakRssKb(child);
  if (key) {
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    XSync(display, False);
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  if (mapped < 0) {
    std::fprintf(stderr, "startup_probe: no window \"%s\" within 10 s\n", title);
    return 1;
  }
  std::printf("mapped_ms=%.1f", mapped - start);
  if (key) std::printf(" first_note_ms=%.1f", firstNote < 0 ? -1 : firstNote - start);
  std::printf(" peak_rss_at_map_kb=%ld peak_rss_kb=%ld\n", rssAtMap, rss);
  return 0;
}
