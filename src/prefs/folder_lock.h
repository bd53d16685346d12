#pragma once

#include <chrono>

// An exclusive lock on an open folder, shared by every process that locks that folder so:
// while one holds it, the others wait. It goes with the object, or with the process however
// that ends, so a killed holder never keeps it.
class FolderLock {
 public:
  // Takes over the folder's descriptor (-1: there is nothing to lock) and waits at most
  // `patience` for the lock: a process that stopped while holding it must not hold up
  // another for good.
  FolderLock(int folder, std::chrono::milliseconds patience);
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;

  // Whether another process kept the lock past the patience. Where the folder cannot be
  // locked at all (a file system without locks), nobody holds it, and this is false.
  bool heldElsewhere() const { return heldElsewhere_; }

 private:
  int folder_;
  bool heldElsewhere_ = false;
};
