// Key-down to note latency through the real X server: presses a key with XTEST, as a
// keyboard does, and waits for the running program to trace the note it starts
// (MARIVEL_NOTE_TRACE), on the same CLOCK_MONOTONIC. Also times the release to the note end.
//
//   key_latency <trace-file> [presses (default 300)] [key (default q)] [x,y ...]
//
// The program's window must be the active one. Presses come at random moments, so that
// they fall anywhere in the program's 5 ms poll period. Given points on the screen, each
// press comes 0 to 10 ms after a click on one of them, another than the last, as when one
// hand chooses an instrument while the other plays.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_clock.h"

namespace {

// Follows the trace file as the program appends to it.
class Trace {
 public:
  explicit Trace(const char* path) : fd_(open(path, O_RDONLY)) {
    if (fd_ >= 0) lseek(fd_, 0, SEEK_END);
  }
  ~Trace() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  // The time of the next note line whose velocity is (or is not) zero, or -1 on timeout.
  double nextNote(bool ending, double timeoutMs) {
    const double deadline = nowMs() + timeoutMs;
    for (;;) {
      std::string line;
      while (takeLine(line)) {
        std::istringstream words(line);
        double ms;
        std::string kind;
        int note, velocity;
        if (words >> ms >> kind >> note >> velocity && kind == "note" && (velocity == 0) == ending) {
          return ms;
        }
      }
      if (nowMs() > deadline) return -1;
      sleepMs(0.1);
    }
  }

 private:
  bool takeLine(std::string& line) {
    char chunk[4096];
    for (ssize_t n; (n = read(fd_, chunk, sizeof chunk)) > 0;) pending_.append(chunk, n);
    const auto end = pending_.find('\n');
    if (end == std::string::npos) return false;
    line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return true;
  }

  int fd_;
  std::string pending_;
};

struct Summary {
  double median, p90, p99, max;
};

Summary summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  auto at = [&](double q) { return values[static_cast<size_t>(q * (values.size() - 1) + 0.5)]; };
  return {at(0.5), at(0.9), at(0.99), values.back()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <trace-file> [presses] [key] [x,y ...]\n", argv[0]);
    return 2;
  }
  const int presses = argc > 2 ? std::atoi(argv[2]) : 300;
  const char* key = argc > 3 ? argv[3] : "q";
  std::vector<std::pair<int, int>> clicks;
  for (int i = 4; i < argc; ++i) {
    int x, y;
    if (std::sscanf(argv[i], "%d,%d", &x, &y) == 2) clicks.emplace_back(x, y);
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "key_latency: cannot open the display\n");
    return 2;
  }
  const KeyCode keycode = XKeysymToKeycode(display, XStringToKeysym(key));
  Trace trace(argv[1]);
  if (!trace.ok() || keycode == 0) {
    std::fprintf(stderr, "key_latency: cannot read %s or no key %s\n", argv[1], key);
    return 2;
  }

  std::mt19937 random(std::random_device{}());
  std::uniform_real_distribution<double> pause(15, 35);
  std::uniform_real_distribution<double> afterClick(0, 10);
  std::vector<double> down, up;
  int missed = 0;
  size_t lastClick = clicks.size();
  for (int i = 0; i < presses; ++i) {
    sleepMs(pause(random));
    if (clicks.size() > 1) {
      size_t next;
      do next = std::uniform_int_distribution<size_t>(0, clicks.size() - 1)(random); while (next == lastClick);
      lastClick = next;
      XTestFakeMotionEvent(display, -1, clicks[next].first, clicks[next].second, CurrentTime);
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
      XSync(display, False);
      sleepMs(afterClick(random));
    }
    const double pressed = nowMs();
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XSync(display, False);
    const double started = trace.nextNote(false, 1000);

    sleepMs(pause(random));
    const double released = nowMs();
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    XSync(display, False);
    const double ended = trace.nextNote(true, 1000);
    if (started < 0 || ended < 0) {
      ++missed;
      continue;
    }
    down.push_back(started - pressed);
    up.push_back(ended - released);
  }
  XCloseDisplay(display);
  if (down.empty()) {
    std::fprintf(stderr, "key_latency: no note traced; is the window active?\n");
    return 1;
  }
  const Summary d = summarise(down), u = summarise(up);
  std::printf("presses %zu, missed %d\n", down.size(), missed);
  std::printf("key down to note start, ms: median %.2f  p90 %.2f  p99 %.2f  max %.2f\n", d.median,
              d.p90, d.p99, d.max);
  std::printf("key up to note end, ms:     median %.2f  p90 %.2f  p99 %.2f  max %.2f\n", u.median,
              u.p90, u.p99, u.max);
  return missed == 0 ? 0 : 1;
}
