#include "log/log_reader.h"

#include "failure/os_error_map.h"
#include "log/file_path.h"
#include "log/open_for_reading.h"
#include "log/staged_text.h"

namespace parmoden::log {
namespace {

constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;
constexpr int kEndOfText = 0x1A;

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
    block_->consume();
    if (next == kCarriageReturn) {
      // The LF of a CR LF may arrive with the next block; peek refills for it.
      if (block_->peek(programPosition) == kLineFeed) block_->consume();
      return line.take(programPosition);
    }
    line.add(static_cast<char>(next), programPosition);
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

void LogReader::close(failure::ProgramPosition programPosition) {
  if (source_ == Source::Keyboard) return;
  openFiles_.close(handle_, programPosition);
}

}  // namespace parmoden::log
