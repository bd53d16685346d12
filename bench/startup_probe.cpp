// Starts a program and reports how long after its start the X server maps its window of
// the given title, and the program's peak resident memory then and after a settling time.
//
//   startup_probe <title> <settle-ms> <program> [arguments...]
//
// Prints one line: mapped_ms=<ms> peak_rss_at_map_kb=<kB> peak_rss_kb=<kB>
// The clock starts just before the fork; the X server reports the map as MapNotify on the
// root window, which needs no window manager.

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace {

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <title> <settle-ms> <program> [arguments...]\n", argv[0]);
    return 2;
  }
  const char* title = argv[1];
  const int settleMs = std::atoi(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup_probe: cannot open the display\n");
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
  while (mapped < 0 && nowMs() - start < 10000) {
    if (!XPending(display)) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && hasTitle(display, event.xmap.window, title)) mapped = nowMs();
  }
  const long rssAtMap = peakRssKb(child);
  usleep(static_cast<useconds_t>(settleMs) * 1000);
  const long rss = peakRssKb(child);
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  if (mapped < 0) {
    std::fprintf(stderr, "startup_probe: no window \"%s\" within 10 s\n", title);
    return 1;
  }
  std::printf("mapped_ms=%.1f peak_rss_at_map_kb=%ld peak_rss_kb=%ld\n", mapped - start, rssAtMap,
              rss);
  return 0;
}
