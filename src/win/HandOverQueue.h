// A bounded queue that hands items from one producing thread to consuming threads: the producer
// waits while it is full, a consumer while nothing it may take is there. Slim locks and condition
// variables, and a thread woken only when it waits, so that handing an item over costs next to
// nothing. A stop wakes every wait at once: the producer's at once, a consumer's once nothing is
// left that it may take.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

#include "win/SlimLock.h"

template <typename Item>
class HandOverQueue {
 public:
  struct Limits {
    size_t items;
    size_t bytes;  // an item alone always fits, however large
  };
  // Whether the first item may be taken now, asked with the lock held; it reads state that
  // changes only within update().
  using Gate = std::function<bool(const Item& first)>;

  // The queue, with the lock held: what update() and waitUntil() see of it.
  class Held {
   public:
    bool empty() const { return queue_.items_.empty(); }
    // Queues `item`, which holds `bytes`, before every other, whatever the limits.
    void putBack(Item item, size_t bytes) {
      queue_.items_.push_front(std::move(item));
      queue_.sizes_.push_front(bytes);
      queue_.bytes_ += bytes;
    }

   private:
    friend class HandOverQueue;
    explicit Held(HandOverQueue& queue) : queue_(queue) {}
    HandOverQueue& queue_;
  };

  HandOverQueue(Limits limits, std::stop_token stop, Gate mayTake = {})
      : limits_(limits), mayTake_(std::move(mayTake)), onStop_(std::move(stop), Waker{this}) {}
  HandOverQueue(const HandOverQueue&) = delete;
  HandOverQueue& operator=(const HandOverQueue&) = delete;

  // Waits for room, then queues `item`, which holds `bytes`. False, and nothing queued, when the
  // stop came first or the queue was closed.
  bool put(Item item, size_t bytes) {
    bool wakeConsumer = false;
    {
      const ExclusiveLock lock(lock_);
      while (!stopped_ && !closed_ && !items_.empty() &&
             (items_.size() >= limits_.items || bytes_ + bytes > limits_.bytes))
        sleep(roomMade_, producerWaiting_);
      if (stopped_ || closed_) return false;
      items_.push_back(std::move(item));
      sizes_.push_back(bytes);
      bytes_ += bytes;
      wakeConsumer = consumersWaiting_ > 0 && mayTakeFirst();
    }
    if (wakeConsumer) WakeConditionVariable(&itemsArrived_);
    return true;
  }

  // No item is put any more: consumers take what is left, then nothing.
  void close() {
    {
      const ExclusiveLock lock(lock_);
      closed_ = true;
    }
    WakeAllConditionVariable(&itemsArrived_);
    WakeAllConditionVariable(&roomMade_);
  }

  // Waits for items, then moves every item queued to the end of `into`. False when none will
  // come any more: the queue is closed or stopped, and empty.
  bool takeAll(std::deque<Item>& into) {
    bool wakeProducer = false;
    {
      const ExclusiveLock lock(lock_);
      while (items_.empty() && !stopped_ && !closed_) sleep(itemsArrived_, consumersWaiting_);
      if (items_.empty()) return false;
      if (into.empty()) {
        into.swap(items_);
      } else {
        for (Item& item : items_) into.push_back(std::move(item));
        items_.clear();
      }
      sizes_.clear();
      bytes_ = 0;
      wakeProducer = producerWaiting_ > 0;
    }
    if (wakeProducer) WakeAllConditionVariable(&roomMade_);
    return true;
  }

  // Waits until the first item may be taken (see Gate), then takes it; `onTaken` is called with
  // it, the lock still held, for state the gate reads. No value when none will come any more:
  // the queue is closed or stopped, and empty.
  std::optional<Item> take(const std::function<void(const Item&)>& onTaken = {}) {
    std::optional<Item> taken;
    bool wakeProducer = false;
    bool wakeConsumer = false;
    {
      const ExclusiveLock lock(lock_);
      while (!mayTakeFirst() && !((stopped_ || closed_) && items_.empty()))
        sleep(itemsArrived_, consumersWaiting_);
      if (items_.empty()) return std::nullopt;
      taken.emplace(std::move(items_.front()));
      items_.pop_front();
      bytes_ -= sizes_.front();
      sizes_.pop_front();
      if (onTaken) onTaken(*taken);
      wakeProducer = producerWaiting_ > 0;
      wakeConsumer = consumersWaiting_ > 0 && mayTakeFirst();
    }
    if (wakeProducer) WakeAllConditionVariable(&roomMade_);
    if (wakeConsumer) WakeConditionVariable(&itemsArrived_);
    return taken;
  }

  // Runs `change` with the lock held, then wakes whoever may now go on: the producer, a thread in
  // waitUntil(), and the consumers when the first item may be taken.
  template <typename Change>
  void update(Change change) {
    bool wakeWaiting = false;
    bool wakeConsumers = false;
    {
      const ExclusiveLock lock(lock_);
      Held held(*this);
      change(held);
      wakeWaiting = producerWaiting_ > 0;
      wakeConsumers = consumersWaiting_ > 0 && mayTakeFirst();
    }
    if (wakeWaiting) WakeAllConditionVariable(&roomMade_);
    if (wakeConsumers) WakeAllConditionVariable(&itemsArrived_);
  }

  // Waits until `done` holds, asked with the lock held after each update() and take(). A stop
  // does not end this wait: it is for work that goes on after one.
  template <typename Done>
  void waitUntil(Done done) {
    const ExclusiveLock lock(lock_);
    for (Held held(*this); !done(std::as_const(held));) sleep(roomMade_, producerWaiting_);
  }

 private:
  struct Waker {
    HandOverQueue* queue;
    void operator()() const { queue->wakeOnStop(); }
  };

  // With lock_ held.
  bool mayTakeFirst() const { return !items_.empty() && (!mayTake_ || mayTake_(items_.front())); }
  void sleep(CONDITION_VARIABLE& variable, int& waiting) {
    ++waiting;
    SleepConditionVariableSRW(&variable, &lock_, INFINITE, 0);
    --waiting;
  }
  void wakeOnStop() {
    {
      const ExclusiveLock lock(lock_);
      stopped_ = true;
    }
    WakeAllConditionVariable(&itemsArrived_);
    WakeAllConditionVariable(&roomMade_);
  }

  const Limits limits_;
  const Gate mayTake_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE itemsArrived_ = CONDITION_VARIABLE_INIT;  // consumers wait on it
  CONDITION_VARIABLE roomMade_ = CONDITION_VARIABLE_INIT;      // the producer, or waitUntil()
  // Touched only with lock_ held.
  std::deque<Item> items_;
  std::deque<size_t> sizes_;  // of items_, in bytes
  size_t bytes_ = 0;
  int consumersWaiting_ = 0;
  int producerWaiting_ = 0;
  bool closed_ = false;
  bool stopped_ = false;
  // Last: a stop that came already runs it at once, with everything above in place.
  std::stop_callback<Waker> onStop_;
};
