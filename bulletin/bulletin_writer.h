// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bulletin/line_buffer.h"
#include "failure/os_error_map.h"
#include "io/open_file_list.h"
#include "platform/file_system.h"

namespace parmoden::bulletin {

// Appends lines to the bulletin. Every item goes straight to the file with its own write, so a
// failure keeps every byte written before it; in bulk, many lines go in one write. Once the old end
// marker and the old bytes behind it are written over, every write lands at the file's end, so that
// a line another program appends meanwhile stands between two items instead of under the next.
class BulletinWriter {
 public:
  static constexpr std::size_t kMarkerSearchLength = 256;
  static constexpr std::size_t kPadPieceLength = 16;

  BulletinWriter(platform::FileSystem& files, io::OpenFileList& openFiles)
      : files_(files), openFiles_(openFiles) {}

  // Before the open, under --exactly-once, where the journal makes the run all or nothing: the
  // lines go out in large writes that end at line ends, and the old end is read in one call.
  void writeInBulk() { buffer_ = std::make_unique<LineBuffer>(); }
  void openAppend(const std::string& path);
  // Each takes the position of the item it writes, which a failed write of many items reports.
  void writeText(std::string_view text, failure::ProgramPosition position = failure::kNoPosition) {
    if (!text.empty()) writeBytes(text, position);
  }
  void padToColumn(int n, failure::ProgramPosition position = failure::kNoPosition) {
    std::size_t target = (n < 1 || n > kHighestPadColumn) ? 0 : static_cast<std::size_t>(n - 1);
    if (target < column_) endLine(position);
    while (column_ < target)
      writeBytes(kSpaces.substr(0, std::min(kPadPieceLength, target - column_)), position);
  }
  void endLine(failure::ProgramPosition position = failure::kNoPosition) {
    writeBytes(kLineEnd, position);
    column_ = 0;
    if (buffer_ && buffer_->full()) writeBuffered();
  }
  // Writes out what is still held; nothing to do unless the lines go out in bulk.
  void flush() {
    if (buffer_ && !buffer_->empty()) writeBuffered();
  }
  void close();

  // The old bytes this run writes over: from the append's start to the old end of the file.
  std::string readOldBytes();
  // Takes back whatever was appended since the bulletin was as described, and finds its end anew.
  void putBack(std::uint64_t oldSize, std::uint64_t appendStart, std::string_view oldBytes);
  // Makes every byte written so far survive a power loss.
  void makeDurable();

  // Bytes written since the last line end; colour codes count, since they are bytes in the file.
  std::size_t column() const { return column_; }
  std::uint64_t appendStart() const { return appendStart_; }
  // The size the file had when its end was found.
  std::uint64_t oldSize() const { return oldEnd_; }
  const platform::FileInfo& file() const { return file_; }
  platform::Handle handle() const { return handle_; }
  // The name the file was opened by.
  const std::string& name() const { return name_; }

 private:
  static constexpr std::string_view kLineEnd = "\r\n";
  static constexpr std::string_view kSpaces = "                ";
  static constexpr int kHighestPadColumn = 256;
  static_assert(kSpaces.size() == kPadPieceLength);

  void openAndDescribe(const std::string& name);
  platform::Handle openOrCreate(const std::string& name);
  platform::OsResult<platform::Handle> createOrOpenNew(const std::string& name);
  void holdFileNamed(const std::string& name);
  std::uint64_t findAppendStart();
  void startAppending();
  void appendAtEnd();
  // Every item of every line passes here: written with a write of its own, or held in bulk. The
  // holding, the failures and the writes over the old bytes are out of line, which keeps this small
  // enough to go in line with the translator's row.
  void writeBytes(std::string_view bytes, failure::ProgramPosition position) {
    if (buffer_) return hold(bytes, position);
    std::size_t written = failure::valueOrRaise(files_.write(handle_, bytes.data(), bytes.size()));
    column_ += written;
    if (written < bytes.size()) [[unlikely]]
      refuseFullDisk();
    if (oldBytesLeft_ != 0) [[unlikely]]
      wroteOverOldBytes(written);
  }
  void hold(std::string_view bytes, failure::ProgramPosition position);
  [[gnu::cold]] void wroteOverOldBytes(std::size_t written);
  std::uint64_t findAppendStartInOneRead(std::uint64_t position);
  void writeBuffered();
  void writeBufferedPart(std::string_view part, std::size_t offset);
  [[noreturn, gnu::cold]] void raiseBufferedFailure(platform::OsResult<std::size_t> written,
                                                    std::size_t offset, std::size_t size);
  [[noreturn]] static void refuseFullDisk();

  platform::FileSystem& files_;
  io::OpenFileList& openFiles_;
  platform::Handle handle_ = -1;
  platform::FileInfo file_;
  std::size_t column_ = 0;
  std::uint64_t appendStart_ = 0;
  std::uint64_t oldEnd_ = 0;      // the file's size when the run found its append start
  std::size_t oldBytesLeft_ = 0;  // old bytes behind the append start not yet written over
  std::string name_;
  std::unique_ptr<LineBuffer> buffer_;  // only when the lines go out in bulk
  std::string oldTail_;                 // the bytes the one read of the old end gave
  std::uint64_t oldTailStart_ = 0;
};

}  // namespace parmoden::bulletin
