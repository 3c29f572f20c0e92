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

// A disk file read in pieces of one length, each from an offset that is a multiple of it, of which
// the two last used are held: memory stays the same however long the file is, and a walk back
// through the file that looks a little past the end of each piece reads every piece once. The file
// keeps the size it has when the pieces are made; one found shorter while it is read is raised as
// nothing left to read (62). Nothing else may move the handle's position meanwhile.
class FilePieces {
 public:
  static constexpr std::size_t kPieceLength = 65536;

  FilePieces(platform::FileReader& files, platform::Handle handle,
             std::size_t pieceLength = kPieceLength);

  std::uint64_t size() const { return size_; }
  // The bytes from the offset, below the size, to the end of its piece.
  std::string_view from(std::uint64_t at) {
    const Piece& piece = pieceHolding(at);
    const auto skipped = static_cast<std::size_t>(at - piece.start);
    return {piece.bytes.get() + skipped, piece.length - skipped};
  }
  // The bytes before the offset, above 0, from the start of the piece that holds the last of them.
  std::string_view before(std::uint64_t at) {
    const Piece& piece = pieceHolding(at - 1);
    return {piece.bytes.get(), static_cast<std::size_t>(at - piece.start)};
  }

 private:
  struct Piece {
    std::uint64_t start = 0;
    std::size_t length = 0;  // none until it is read
    std::unique_ptr<char[]> bytes;

    bool holds(std::uint64_t at) const { return at >= start && at - start < length; }
  };

  // In line, since every line the walks read asks for its piece.
  const Piece& pieceHolding(std::uint64_t at) {
    return pieces_[lastUsed_].holds(at) ? pieces_[lastUsed_] : otherPieceHolding(at);
  }
  const Piece& otherPieceHolding(std::uint64_t at);
  void read(Piece& piece, std::uint64_t start);

  platform::FileReader& files_;
  platform::Handle handle_;
  std::size_t pieceLength_;
  std::uint64_t size_;
  std::uint64_t position_;  // the handle's, so that the next piece in turn is read without a seek
  std::array<Piece, 2> pieces_;
  std::size_t lastUsed_ = 0;
};

}  // namespace parmoden::io
