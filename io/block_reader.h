// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/file_system.h"

namespace parmoden::io {

// Reads a file through a block of 128 bytes with one byte of look-ahead. A disk file (or a disk) is
// read with one seek to the block's absolute offset and one read per block; a pipe with the read
// alone. A reader may take a larger block (a multiple of 128, so that its blocks start where
// blocks of 128 start); it is kept on the heap.
class BlockReader {
 public:
  static constexpr std::size_t kBlockSize = 128;
  static constexpr int kNoByte = -1;

  BlockReader(platform::FileReader& files, platform::Handle handle, platform::DeviceKind kind,
              std::size_t blockSize = kBlockSize);
  // The block points into the reader itself.
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  void fillFirst();
  // Reads the block anew from the given offset of a disk file.
  void startAt(std::uint64_t offset);
  // The offset of the next byte not yet consumed.
  std::uint64_t offset() const { return blockPosition_ + nextIndex_; }
  // The next byte not yet consumed (0 to 255), or kNoByte at the end of the file; refills the
  // block when it is used up.
  int peek() {
    if (nextIndex_ < blockCount_) return static_cast<unsigned char>(block_[nextIndex_]);
    return refill();
  }
  void consume() { ++nextIndex_; }
  void consume(std::size_t count) { nextIndex_ += count; }
  // The bytes of the block not yet consumed; never refills.
  std::string_view bufferedBytes() const { return {block_ + nextIndex_, blockCount_ - nextIndex_}; }

 private:
  int refill();
  void readBlockAt(std::uint64_t offset);

  platform::FileReader& files_;
  platform::Handle handle_;
  bool seeks_;
  std::uint64_t blockPosition_ = 0;
  std::array<char, kBlockSize> small_{};
  std::unique_ptr<char[]> large_;
  std::size_t blockSize_;
  char* block_;  // small_ or large_
  std::size_t blockCount_ = 0;
  std::size_t nextIndex_ = 0;
};

}  // namespace parmoden::io
