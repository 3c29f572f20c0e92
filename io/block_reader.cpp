// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "io/block_reader.h"

#include "failure/os_error_map.h"

namespace parmoden::io {

BlockReader::BlockReader(platform::FileReader& files, platform::Handle handle,
                         platform::DeviceKind kind, std::size_t blockSize)
    : files_(files),
      handle_(handle),
      seeks_(kind == platform::DeviceKind::DiskFile || kind == platform::DeviceKind::BlockDevice),
      large_(blockSize > kBlockSize ? std::make_unique_for_overwrite<char[]>(blockSize) : nullptr),
      blockSize_(large_ ? blockSize : kBlockSize),
      block_(large_ ? large_.get() : small_.data()) {}

// In line with its two callers, so that no further frame stands between a read and the line.
[[gnu::always_inline]] inline void BlockReader::readBlockAt(std::uint64_t offset) {
  blockPosition_ = offset;
  nextIndex_ = 0;
  blockCount_ = 0;
  if (seeks_) failure::valueOrRaise(files_.seek(handle_, offset, platform::SeekOrigin::Start));
  blockCount_ = failure::valueOrRaise(files_.read(handle_, block_, blockSize_));
}

void BlockReader::fillFirst() {
  readBlockAt(0);
}

void BlockReader::startAt(std::uint64_t offset) {
  readBlockAt(offset);
}

int BlockReader::refill() {
  readBlockAt(blockPosition_ + nextIndex_);
  if (blockCount_ == 0) return kNoByte;
  return static_cast<unsigned char>(block_[0]);
}

}  // namespace parmoden::io
