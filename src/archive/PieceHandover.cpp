// Hands a decoder's output to a second thread, which takes it in order.
#include "archive/PieceHandover.h"

#include <system_error>

// When no thread can be started, the system_error is caught and `hand` calls take_ itself, each
// piece as it comes.
PieceHandover::PieceHandover(const Take& take) : take_(take) {
  try {
    thread_ = std::thread([this] { takeInOrder(); });
  } catch (const std::system_error&) {
    // No thread to be had: each piece is taken as it is handed over.
  }
}

PieceHandover::~PieceHandover() {
  // takeInOrder returns only once the queue is empty, so the join waits for every queued piece to
  // be taken or passed over.
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool PieceHandover::hand(const Byte* bytes, size_t size) {
  if (!thread_.joinable()) {
    if (!ended_ && !take_(bytes, size)) ended_ = true;
    return !ended_;
  }
  {
    const std::lock_guard lock(mutex_);
    if (ended_) return false;
    waiting_.push_back({bytes, size});
    handed_ += size;
  }
  changed_.notify_all();
  return true;
}

void PieceHandover::waitUntilTaken(std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  // The second test lets a wait for more than was handed, as finish does with UINT64_MAX, end once
  // everything handed is taken.
  changed_.wait(lock, [&] { return taken_ >= bytes || taken_ == handed_; });
}

void PieceHandover::finish() {
  waitUntilTaken(UINT64_MAX);
  const std::lock_guard lock(mutex_);
  if (thrown_) std::rethrow_exception(thrown_);
}

void PieceHandover::takeInOrder() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !waiting_.empty() || finishing_; });
    if (waiting_.empty()) return;
    const Piece piece = waiting_.front();
    bool taken = false;
    if (!ended_) {
      // The lock is dropped around take_, so `hand` can queue the next piece while this one is
      // taken.
      lock.unlock();
      try {
        taken = take_(piece.bytes, piece.size);
      } catch (...) {
        lock.lock();
        thrown_ = std::current_exception();
        lock.unlock();
      }
      lock.lock();
    }
    // A refusal or a throw sets ended_; later pieces are still counted into taken_, so every
    // waiter is released.
    if (!taken) ended_ = true;
    waiting_.pop_front();
    taken_ += piece.size;
    changed_.notify_all();
  }
}
