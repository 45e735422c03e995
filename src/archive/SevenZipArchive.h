// A 7z archive opened for reading with the LZMA SDK: its entries, what reading each one takes,
// and one entry unpacked to whoever takes its bytes. It knows the format, nothing of what the
// entries hold.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "archive/ArchiveInput.h"

class SevenZipArchive {
 public:
  enum class Opening {
    Opened,
    OtherFormat,   // the signature of another archive format (zip, rar, gzip, xz …)
    NotAnArchive,  // no archive signature known here
    Encrypted,     // the entry list itself is encrypted
    Unsupported,   // the entry list is packed or laid out in a way the SDK cannot read
    Damaged,       // unreadable, cut short, or failing its checks
  };

  struct Entry {
    std::u16string path;  // as stored, its names separated by '/' or '\'
    bool directory = false;
    std::uint64_t size = 0;
  };

  // What reading an entry takes.
  enum class Reading {
    Streamed,     // one coder the program streams: Copy, LZMA, LZMA2 or PPMd
    InMemory,     // a chain the SDK decodes whole in memory (branch filters, BCJ2, Delta …)
    Encrypted,    // AES
    TooLarge,     // such a chain, but larger than the memory allowed for it
    Unsupported,  // a method the SDK lacks: Deflate, BZip2, or one it does not know
  };

  enum class Unpacking {
    Unpacked,     // every byte handed over, its CRC checked where the archive has one
    Damaged,      // the packed data does not decode or fails its CRC
    OutOfMemory,  // no memory for the decoder
    TakeFailed,   // the taker refused a piece
    Stopped,
  };

  // Takes `size` bytes of the entry at `offset` from its start; false when it cannot. Pieces
  // come in order, except for an LZMA2 entry packed in several independent blocks, which are
  // decoded by several threads at once: each block's pieces in order, from its own thread.
  using Take = std::function<bool(std::uint64_t offset, const std::uint8_t* bytes, size_t size)>;

  explicit SevenZipArchive(std::unique_ptr<ArchiveInput> input);
  ~SevenZipArchive();
  SevenZipArchive(const SevenZipArchive&) = delete;
  SevenZipArchive& operator=(const SevenZipArchive&) = delete;

  // Reads the archive's entry list; the rest is only for an Opened archive.
  Opening open();
  const std::vector<Entry>& entries() const { return entries_; }
  // Chains decoded in memory are allowed up to `inMemoryLimit` bytes.
  Reading reading(size_t entry, std::uint64_t inMemoryLimit) const;
  // How many bytes unpack() decodes for `entry`: those of a solid block before it, and its own.
  std::uint64_t unpackWork(size_t entry) const;
  // Decodes `entry` (Streamed, or InMemory within its limit), handing its bytes to `take` in
  // pieces of at most a megabyte and counting the bytes decoded so far in `decoded`. A stop ends
  // it within a megabyte of packed or unpacked data.
  Unpacking unpack(size_t entry, const Take& take, std::stop_token stop,
                   std::atomic<std::uint64_t>& decoded);

 private:
  struct State;
  bool headerEncrypted();
  Unpacking unpackStreamed(size_t entry, const Take& take, const std::stop_token& stop,
                           std::atomic<std::uint64_t>& decoded);
  // An entry that is a whole LZMA2 folder of several blocks, decoded a block per thread; no
  // value when it is not one.
  std::optional<Unpacking> unpackInBlocks(size_t entry, const Take& take,
                                          const std::stop_token& stop,
                                          std::atomic<std::uint64_t>& decoded);
  Unpacking unpackInMemory(size_t entry, const Take& take, const std::stop_token& stop,
                           std::atomic<std::uint64_t>& decoded);

  std::unique_ptr<State> state_;
  std::vector<Entry> entries_;
};
