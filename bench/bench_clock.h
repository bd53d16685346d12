#pragma once

#include <cmath>
#include <ctime>

// The measurement programs' clock: the same monotonic clock as the note trace's stamps.
inline double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline void sleepMs(double ms) {
  timespec t{static_cast<time_t>(ms / 1e3), static_cast<long>(std::fmod(ms, 1e3) * 1e6)};
  nanosleep(&t, nullptr);
}
