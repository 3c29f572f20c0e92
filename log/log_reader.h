// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/block_reader.h"
#include "io/bounded_text.h"
#include "io/control_bytes.h"
#include "io/open_file_list.h"
#include "platform/file_system.h"
#include "platform/terminal.h"

namespace parmoden::log {

// Reads the toss/scan log as lines: only CR ends a line, one LF behind it belongs to the line
// end, and a Ctrl-Z ends the text without ever being passed.
class LogReader {
 public:
  // The terminal is asked only of a log that is a character device.
  LogReader(platform::FileReader& files, platform::Terminal& terminal, io::OpenFileList& openFiles)
      : files_(files), terminal_(terminal), openFiles_(openFiles) {}

  // Before the open: a disk file or a pipe is read in blocks of this size (a multiple of 128)
  // instead of 128 bytes. A device is still read a byte at a time.
  void readInBlocksOf(std::size_t blockSize) { blockSize_ = blockSize; }
  void open(const std::string& path);
  // Both are asked once per line, so a log read in blocks is answered here in line.
  bool atEnd() {
    if (source_ != Source::Blocks) [[unlikely]]
      return deviceAtEnd();
    int next = block_->peek();
    return next == io::BlockReader::kNoByte || next == io::kCtrlZ;
  }
  // The line, valid until the reader is used again.
  std::string_view readLine() {
    if (source_ != Source::Blocks) [[unlikely]]
      return readDeviceOrKeyboardLine();
    return readBlockLine();
  }
  // The open file, if the log is one; the keyboard is not.
  std::optional<platform::FileInfo> file() const { return file_; }
  // Whether a CR ended the last line read, rather than the end of the text.
  bool lineEndedByCarriageReturn() const { return endedByCarriageReturn_; }

  // A disk file can be read again from any offset; a pipe or a device only goes on.
  bool isDiskFile() const;
  // The offset of the next byte a line would take, in a disk file.
  std::uint64_t offset() const { return block_->offset(); }
  // How far the lines taken so far reach: the offset in a disk file, the bytes taken from a pipe
  // or a device.
  std::uint64_t bytesTaken() const;
  // The bytes the block holds and no line has taken yet; right after the open, the file's first.
  std::string_view bufferedBytes() const { return block_->bufferedBytes(); }
  // Reads the block anew from an offset of a disk file and gives its bytes; nothing is consumed.
  std::string_view bytesFrom(std::uint64_t offset);
  // Goes past bytes that bytesFrom gave.
  void skip(std::size_t count) { block_->consume(count); }
  // Goes past an LF that stands next, which belongs to a CR already read.
  void skipLineFeed();

 private:
  enum class Source { Blocks, CharacterDevice, Keyboard };

  void openFile(const std::string& name);
  bool deviceAtEnd();
  std::string_view readDeviceOrKeyboardLine();
  std::string_view readBlockLine();
  bool deviceInputEnded();
  bool readDeviceByte(char& byte);
  std::string_view readDeviceLine();

  platform::FileReader& files_;
  platform::Terminal& terminal_;
  io::OpenFileList& openFiles_;
  Source source_ = Source::Blocks;
  platform::Handle handle_ = -1;
  std::optional<platform::FileInfo> file_;
  std::size_t blockSize_ = io::BlockReader::kBlockSize;
  std::optional<io::BlockReader> block_;
  std::optional<char> deviceByte_;  // read by the end test, not yet given to a line
  bool endedByCarriageReturn_ = false;
  std::uint64_t deviceBytesRead_ = 0;
  io::BoundedText line_;  // its room is kept from one line to the next
};

}  // namespace parmoden::log
