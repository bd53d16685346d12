/*
 * Takes an exclusive flock on a folder descriptor it owns, polling without blocking until a
 * deadline, and releases it by closing that descriptor on destruction.
 */
#include "prefs/folder_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

FolderLock::FolderLock(int folder, std::chrono::milliseconds patience) : folder_(folder) {
  if (folder_ < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (::flock(folder_, LOCK_EX | LOCK_NB) != 0) {
    // Any other error, such as a file system without locks, gives up with heldElsewhere_ left
    // false.
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      heldElsewhere_ = true;
      return;
    }
    // Polls every 2 ms; a zero patience makes exactly one attempt.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

FolderLock::~FolderLock() {
  // Closing the only descriptor of the lock releases it.
  if (folder_ >= 0) ::close(folder_);
}

// The moved-from lock gets -1, so its destructor closes nothing.
FolderLock::FolderLock(FolderLock&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)), heldElsewhere_(std::exchange(other.heldElsewhere_, false)) {}
