// A slim reader/writer lock held exclusively for as long as the owner lives. Slim locks and
// condition variables wait in user mode where they can (Wine's on Linux futexes), unlike
// mutexes and events, which are kernel objects: a wait or a wake per file would cost as much
// as the file.
#pragma once

#include <windows.h>

class ExclusiveLock {
 public:
  explicit ExclusiveLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~ExclusiveLock() { ReleaseSRWLockExclusive(&lock_); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  SRWLOCK& lock_;
};
