#include "input/block_reader.h"

#include "failure/os_error_map.h"

namespace parmoden::input {

void BlockReader::fillFirst() {
  readBlockAt(0);
}

int BlockReader::refill() {
  readBlockAt(blockPosition_ + nextIndex_);
  if (blockCount_ == 0) return kNoByte;
  return static_cast<unsigned char>(block_[0]);
}

void BlockReader::readBlockAt(std::uint64_t offset) {
  blockPosition_ = offset;
  nextIndex_ = 0;
  blockCount_ = 0;
  if (seeks_) failure::valueOrRaise(files_.seek(handle_, offset, platform::SeekOrigin::Start));
  blockCount_ = failure::valueOrRaise(files_.read(handle_, block_.data(), kBlockSize));
}

}  // namespace parmoden::input
