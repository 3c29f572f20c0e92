// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "io/file_pieces.h"

#include <algorithm>
#include <cstdint>

#include "failure/os_error_map.h"

namespace parmoden::io {
namespace {

// No piece starts at this offset, so a read that finds it as the position has to seek first.
constexpr std::uint64_t kUnknownPosition = UINT64_MAX;

}  // namespace

// The seek to the end gives the size and leaves the handle there, so position_ starts out equal to
// it.
FilePieces::FilePieces(platform::FileReader& files, platform::Handle handle,
                       std::size_t pieceLength)
    : files_(files),
      handle_(handle),
      pieceLength_(pieceLength),
      size_(failure::valueOrRaise(files.seek(handle, 0, platform::SeekOrigin::End))),
      position_(size_) {}

const FilePieces::Piece& FilePieces::otherPieceHolding(std::uint64_t at) {
  lastUsed_ = 1 - lastUsed_;
  // The piece used longer ago gives way. With pieces of 65536, offset 70000 lies 4464 into its
  // piece, which is read from 65536.
  if (!pieces_[lastUsed_].holds(at)) read(pieces_[lastUsed_], at - at % pieceLength_);
  return pieces_[lastUsed_];
}

void FilePieces::read(Piece& piece, std::uint64_t start) {
  if (!piece.bytes) piece.bytes = std::make_unique_for_overwrite<char[]>(pieceLength_);
  // At length 0 the piece holds no offset, so a read that raises midway cannot leave half-filled
  // bytes to be served later.
  piece.length = 0;
  const auto length =
      static_cast<std::size_t>(std::min<std::uint64_t>(pieceLength_, size_ - start));
  const std::uint64_t readFrom = position_;
  position_ = kUnknownPosition;  // until the piece is read whole
  if (readFrom != start)
    failure::valueOrRaise(files_.seek(handle_, start, platform::SeekOrigin::Start));
  std::size_t got = 0;
  while (got < length) {
    std::size_t more =
        failure::valueOrRaise(files_.read(handle_, piece.bytes.get() + got, length - got));
    if (more == 0) failure::raiseRunError(failure::error_number::kNothingLeftToRead);
    got += more;
  }
  position_ = start + length;
  piece.start = start;
  piece.length = length;
}

}  // namespace parmoden::io
