// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "log/log_reader.h"

#include <algorithm>

#include "failure/os_error_map.h"
#include "io/bounded_text.h"
#include "io/control_bytes.h"
#include "io/file_path.h"
#include "io/open_for_reading.h"

namespace parmoden::log {
namespace {

using io::BlockReader;
using io::kCarriageReturn;
using io::kCtrlZ;
using io::kLineFeed;

// How many of the bytes belong to the line before a CR or a Ctrl-Z stops it.
std::size_t lineTextLength(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(kCarriageReturn));
  return std::min(bytes.find(kCtrlZ), bytes.size());
}

[[noreturn]] void refuseKeyboard() {
  failure::raiseRunError(failure::error_number::kDeviceNotFile);
}

}  // namespace

void LogReader::open(const std::string& path) {
  io::PreparedPath prepared = io::preparePath(path);
  switch (prepared.device) {
    case io::ReservedDevice::None:
    case io::ReservedDevice::SerialPort:
      openFile(prepared.name);
      return;
    case io::ReservedDevice::Keyboard:
      source_ = Source::Keyboard;
      return;
    default:
      failure::raiseRunError(failure::error_number::kDeviceNotFile);
  }
}

void LogReader::openFile(const std::string& name) {
  io::OpenedFile opened = io::openForReading(files_, openFiles_, name);
  handle_ = opened.handle;
  file_ = opened.info;
  // A disk read as the log would bring whatever it holds into the bulletin that callers read.
  if (opened.info.kind == platform::DeviceKind::BlockDevice) {
    failure::raiseRunError(failure::error_number::kDeviceNotFile);
  }
  if (opened.info.kind == platform::DeviceKind::CharacterDevice) {
    source_ = Source::CharacterDevice;
    failure::valueOrRaise(terminal_.setRawMode(handle_));
    return;
  }
  source_ = Source::Blocks;
  block_.emplace(files_, handle_, opened.info.kind, blockSize_);
  block_->fillFirst();
}

bool LogReader::isDiskFile() const {
  return source_ == Source::Blocks && file_ && file_->kind == platform::DeviceKind::DiskFile;
}

std::string_view LogReader::bytesFrom(std::uint64_t offset) {
  block_->startAt(offset);
  return block_->bufferedBytes();
}

void LogReader::skipLineFeed() {
  if (block_->peek() == kLineFeed) block_->consume();
}

std::uint64_t LogReader::bytesTaken() const {
  if (source_ == Source::CharacterDevice) return deviceBytesRead_;
  return block_ ? block_->offset() : 0;
}

bool LogReader::deviceAtEnd() {
  if (source_ == Source::Keyboard) refuseKeyboard();
  return deviceInputEnded();
}

std::string_view LogReader::readDeviceOrKeyboardLine() {
  if (source_ == Source::Keyboard) refuseKeyboard();
  return readDeviceLine();
}

std::string_view LogReader::readBlockLine() {
  line_.clear();
  for (;;) {
    int next = block_->peek();
    if (next == BlockReader::kNoByte || next == kCtrlZ) break;
    // The block's bytes up to the line end go over at once; peek refills only when they are used
    // up.
    std::string_view buffered = block_->bufferedBytes();
    std::size_t textLength = lineTextLength(buffered);
    std::string_view text = buffered.substr(0, textLength);
    bool endsInBlock = textLength < buffered.size() && buffered[textLength] == kCarriageReturn;
    // Most lines lie whole in the block: those are handed on where they lie, unless the CR is the
    // block's last byte, when the look-ahead for its LF refills the block.
    // Only a block larger than a string can hold a line too long whole; that one is collected, and
    // refused as such.
    bool liesWhole = endsInBlock && line_.empty() && textLength + 1 < buffered.size() &&
                     textLength <= io::kMaxStringLength;
    if (!liesWhole) line_.add(text);
    block_->consume(textLength);
    if (endsInBlock) {
      block_->consume();
      // The LF of a CR LF may arrive with the next block; peek refills for it.
      if (block_->peek() == kLineFeed) block_->consume();
      endedByCarriageReturn_ = true;
      return liesWhole ? text : line_.finish();
    }
  }
  if (line_.empty()) failure::raiseRunError(failure::error_number::kNothingLeftToRead);
  endedByCarriageReturn_ = false;
  return line_.finish();
}

// A device has no size: its input has ended when none is waiting, or when a read that poll(2)
// let through gives no byte, as /dev/null does at once. The byte read to tell is the first of the
// next line.
bool LogReader::deviceInputEnded() {
  if (deviceByte_) return false;
  if (!failure::valueOrRaise(terminal_.inputWaiting(handle_))) return true;
  char byte = 0;
  if (failure::valueOrRaise(files_.read(handle_, &byte, 1)) == 0) return true;
  deviceByte_ = byte;
  return false;
}

bool LogReader::readDeviceByte(char& byte) {
  if (deviceByte_) {
    byte = *deviceByte_;
    deviceByte_.reset();
    return true;
  }
  return failure::valueOrRaise(files_.read(handle_, &byte, 1)) != 0;
}

// A character device is read one byte per read with nothing read ahead, so an LF behind the CR
// stays for the next line and a Ctrl-Z is used up.
std::string_view LogReader::readDeviceLine() {
  line_.clear();
  for (;;) {
    char byte = 0;
    if (!readDeviceByte(byte)) break;
    ++deviceBytesRead_;
    if (byte == kCtrlZ) break;
    if (byte == kCarriageReturn) {
      endedByCarriageReturn_ = true;
      return line_.finish();
    }
    line_.add(byte);
  }
  if (line_.empty()) failure::raiseRunError(failure::error_number::kNothingLeftToRead);
  endedByCarriageReturn_ = false;
  return line_.finish();
}

}  // namespace parmoden::log
