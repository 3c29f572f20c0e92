/*
 * Keeps one block of a file in memory and replaces it with the next when its bytes are used up.
 */
#include "log/read_block.h"

#include "failure/os_error_map.h"

namespace parmoden::log {

void ReadBlock::fillFirst(failure::ProgramPosition programPosition) {
  readBlockAt(0, programPosition);
}

int ReadBlock::refill(failure::ProgramPosition programPosition) {
  // The sum is the offset of the next unread byte: after a block at 128 that gave 50 bytes, it is
  // 178.
  readBlockAt(blockPosition_ + nextIndex_, programPosition);
  if (blockCount_ == 0) return kNoByte;
  return static_cast<unsigned char>(block_[0]);
}

void ReadBlock::readBlockAt(std::uint64_t offset, failure::ProgramPosition programPosition) {
  blockPosition_ = offset;
  nextIndex_ = 0;
  blockCount_ = 0;
  if (seeks_) {
    failure::checked(files_.seek(handle_, offset, platform::SeekOrigin::Start), programPosition);
  }
  blockCount_ = static_cast<std::size_t>(
      failure::checked(files_.read(handle_, block_.data(), kBlockSize), programPosition));
}

}  // namespace parmoden::log
