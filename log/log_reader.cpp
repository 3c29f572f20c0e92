#include "log/log_reader.h"

#include <algorithm>

#include "failure/os_error_map.h"
#include "log/file_path.h"
#include "log/open_for_reading.h"
#include "log/staged_text.h"

namespace parmoden::log {
namespace {

constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;
constexpr int kEndOfText = 0x1A;

// How many of the bytes belong to the line before a CR or a Ctrl-Z stops it.
std::size_t lineTextLength(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(static_cast<char>(kCarriageReturn)));
  return std::min(bytes.find(static_cast<char>(kEndOfText)), bytes.size());
}

}  // namespace

void LogReader::open(const std::string& path, failure::ProgramPosition programPosition) {
  PreparedPath prepared = preparePath(path, programPosition);
  switch (prepared.device) {
    case ReservedDevice::None:
    case ReservedDevice::SerialPort:
      openFile(prepared.name, programPosition);
      return;
    case ReservedDevice::Keyboard:
      source_ = Source::Keyboard;
      return;
    default:
      failure::raiseRunError(failure::error_number::kDeviceNotFile, programPosition);
  }
}

void LogReader::openFile(const std::string& name, failure::ProgramPosition programPosition) {
  OpenedFile opened = openForReading(files_, openFiles_, name, programPosition);
  handle_ = opened.handle;
  if (opened.kind == platform::DeviceKind::CharacterDevice) {
    source_ = Source::CharacterDevice;
    failure::checked(files_.setRawMode(handle_), programPosition);
    return;
  }
  source_ = Source::Blocks;
  block_.emplace(files_, handle_, opened.kind);
  block_->fillFirst(programPosition);
}

bool LogReader::atEnd(failure::ProgramPosition programPosition) {
  switch (source_) {
    case Source::Blocks: {
      int next = block_->peek(programPosition);
      return next == ReadBlock::kNoByte || next == kEndOfText;
    }
    case Source::CharacterDevice:
      return failure::checked(files_.inputWaiting(handle_), programPosition) == 0;
    case Source::Keyboard:
      break;
  }
  failure::raiseRunError(failure::error_number::kDeviceNotFile, programPosition);
}

std::string LogReader::readLine(failure::ProgramPosition programPosition) {
  if (source_ == Source::CharacterDevice) return readDeviceLine(programPosition);
  if (source_ == Source::Keyboard) {
    failure::raiseRunError(failure::error_number::kDeviceNotFile, programPosition);
  }
  return readBlockLine(programPosition);
}

std::string LogReader::readBlockLine(failure::ProgramPosition programPosition) {
  StagedText line;
  for (;;) {
    int next = block_->peek(programPosition);
    if (next == ReadBlock::kNoByte || next == kEndOfText) break;
    // The block's bytes up to the line end go over at once; peek refills only when they are used
    // up.
    std::string_view unread = block_->unread();
    std::size_t textLength = lineTextLength(unread);
    line.add(unread.substr(0, textLength), programPosition);
    block_->consume(textLength);
    if (textLength < unread.size() && unread[textLength] == kCarriageReturn) {
      block_->consume();
      // The LF of a CR LF may arrive with the next block; peek refills for it.
      if (block_->peek(programPosition) == kLineFeed) block_->consume();
      return line.take(programPosition);
    }
  }
  if (line.empty())
    failure::raiseRunError(failure::error_number::kNothingLeftToRead, programPosition);
  return line.take(programPosition);
}

// A character device is read one byte per read with nothing read ahead, so an LF behind the CR
// stays for the next line and a Ctrl-Z is used up.
std::string LogReader::readDeviceLine(failure::ProgramPosition programPosition) {
  StagedText line;
  for (;;) {
    char byte = 0;
    if (failure::checked(files_.read(handle_, &byte, 1), programPosition) == 0) break;
    if (byte == kEndOfText) break;
    if (byte == kCarriageReturn) return line.take(programPosition);
    line.add(byte, programPosition);
  }
  if (line.empty())
    failure::raiseRunError(failure::error_number::kNothingLeftToRead, programPosition);
  return line.take(programPosition);
}

}  // namespace parmoden::log
