// Hands a decoder's output to a second thread, which takes it in order while the decoder goes
// on: on two processors the checksum and the writing no longer wait for the decoding, nor it for
// them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "7zTypes.h"

class PieceHandover {
 public:
  // Takes the next piece; false ends the taking (every later piece is passed over).
  using Take = std::function<bool(const Byte* bytes, size_t size)>;

  explicit PieceHandover(const Take& take);
  ~PieceHandover();
  PieceHandover(const PieceHandover&) = delete;
  PieceHandover& operator=(const PieceHandover&) = delete;

  // Queues the next piece, which must stay as it is until `waitUntilTaken` says it was taken.
  // False once the taker has ended the taking.
  bool hand(const Byte* bytes, size_t size);
  // Waits until the first `bytes` bytes handed over are taken (or passed over).
  void waitUntilTaken(std::uint64_t bytes);
  // Waits until every piece is taken; rethrows what the taker threw.
  void finish();

 private:
  struct Piece {
    const Byte* bytes;
    size_t size;
  };
  void takeInOrder();

  const Take& take_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> waiting_;
  std::uint64_t handed_ = 0;
  std::uint64_t taken_ = 0;
  bool ended_ = false;     // the taker refused a piece, or threw
  bool finishing_ = false;  // nothing more will be handed over
  std::exception_ptr thrown_;
  std::thread thread_;  // none when no thread could be had
};
