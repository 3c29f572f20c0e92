#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "failure/run_error.h"
#include "platform/file_system.h"

namespace parmoden::log {

// Reads a file through a block of 128 bytes with one byte of look-ahead. A disk file is read with
// one seek to the block's absolute offset and one read per block; a pipe with the read alone.
class ReadBlock {
 public:
  static constexpr std::size_t kBlockSize = 128;
  static constexpr int kNoByte = -1;

  ReadBlock(platform::FileSystem& files, platform::Handle handle, platform::DeviceKind kind)
      : files_(files), handle_(handle), seeks_(kind == platform::DeviceKind::DiskFile) {}

  void fillFirst(failure::ProgramPosition programPosition);
  // The next unread byte (0 to 255), or kNoByte at the end of the file; consumes nothing.
  int peek(failure::ProgramPosition programPosition) {
    if (nextIndex_ < blockCount_) return static_cast<unsigned char>(block_[nextIndex_]);
    return refill(programPosition);
  }
  void consume() { ++nextIndex_; }
  // The bytes of the block not yet consumed; never refills.
  std::string_view unread() const { return {block_.data() + nextIndex_, blockCount_ - nextIndex_}; }
  void consume(std::size_t count) { nextIndex_ += count; }

 private:
  int refill(failure::ProgramPosition programPosition);
  void readBlockAt(std::uint64_t offset, failure::ProgramPosition programPosition);

  platform::FileSystem& files_;
  platform::Handle handle_;
  bool seeks_;
  std::uint64_t blockPosition_ = 0;
  std::array<char, kBlockSize> block_{};
  std::size_t blockCount_ = 0;
  std::size_t nextIndex_ = 0;
};

}  // namespace parmoden::log
