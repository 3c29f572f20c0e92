// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "bulletin/bulletin_writer.h"

#include "failure/os_error_map.h"
#include "io/control_bytes.h"
#include "io/file_path.h"
#include "io/whole_writes.h"

namespace parmoden::bulletin {
namespace {

[[noreturn]] void refuseDevice() {
  failure::raiseRunError(failure::error_number::kDeviceNotFile);
}

// Neither a terminal nor a disk itself is a file that a bulletin can be appended to.
bool isDevice(platform::DeviceKind kind) {
  return kind == platform::DeviceKind::CharacterDevice || kind == platform::DeviceKind::BlockDevice;
}

}  // namespace

void BulletinWriter::openAppend(const std::string& path) {
  io::PreparedPath prepared = io::preparePath(path);
  if (prepared.device != io::ReservedDevice::None) refuseDevice();
  name_ = prepared.name;
  openAndDescribe(prepared.name);
  column_ = 0;
  holdFileNamed(prepared.name);
  startAppending();
}

void BulletinWriter::startAppending() {
  appendStart_ = findAppendStart();
  failure::valueOrRaise(files_.seek(handle_, appendStart_, platform::SeekOrigin::Start));
  column_ = 0;
  oldBytesLeft_ = static_cast<std::size_t>(oldEnd_ - appendStart_);
  if (oldBytesLeft_ == 0) appendAtEnd();
}

std::string BulletinWriter::readOldBytes() {
  if (buffer_) return oldTail_.substr(appendStart_ - oldTailStart_);
  std::string bytes(oldEnd_ - appendStart_, '\0');
  std::size_t got = failure::valueOrRaise(files_.read(handle_, bytes.data(), bytes.size()));
  bytes.resize(got);
  failure::valueOrRaise(files_.seek(handle_, appendStart_, platform::SeekOrigin::Start));
  return bytes;
}

// Cut first, then the old bytes: done twice, after a kill in between, it ends the same. The old
// bytes go back where they stood, not to the end.
void BulletinWriter::putBack(std::uint64_t oldSize, std::uint64_t appendStart,
                             std::string_view oldBytes) {
  if (buffer_) buffer_->clear();
  failure::valueOrRaise(files_.writeAtPosition(handle_));
  failure::valueOrRaise(files_.truncate(handle_, oldSize));
  failure::valueOrRaise(files_.seek(handle_, appendStart, platform::SeekOrigin::Start));
  io::writeWhole(files_, handle_, oldBytes);
  startAppending();
}

void BulletinWriter::makeDurable() {
  failure::valueOrRaise(files_.sync(handle_));
}

void BulletinWriter::openAndDescribe(const std::string& name) {
  handle_ = openOrCreate(name);
  file_ = failure::valueOrRaise(files_.describe(handle_));
  if (isDevice(file_.kind)) refuseDevice();
}

// Runs side by side each see the bulletin as the one before left it, end marker and all. While
// this run waited, a rotation may have put a new file under the name: that one is the bulletin.
void BulletinWriter::holdFileNamed(const std::string& name) {
  platform::LockWait wait;
  failure::valueOrRaise(files_.lockForAppending(handle_, wait));
  while (!failure::valueOrRaise(files_.pathNamesFile(name, file_.identity))) {
    openFiles_.close(handle_);
    openAndDescribe(name);
    failure::valueOrRaise(files_.lockForAppending(handle_, wait));
  }
}

// A run side by side may create the bulletin between the open and the creation; the file it made
// is then opened once more. A link to nowhere stays refused as the creation refused it.
platform::OsResult<platform::Handle> BulletinWriter::createOrOpenNew(const std::string& name) {
  platform::OsResult<platform::Handle> created = files_.create(name);
  if (!created.refusedWith(platform::os_error::kFileExists)) return created;
  platform::OsResult<platform::Handle> reopened = files_.openForUpdate(name);
  return reopened.refusedWith(platform::os_error::kFileNotFound) ? created : reopened;
}

platform::Handle BulletinWriter::openOrCreate(const std::string& name) {
  platform::OsResult<platform::Handle> opened = files_.openForUpdate(name);
  if (opened.refusedWith(platform::os_error::kFileNotFound)) opened = createOrOpenNew(name);
  return openFiles_.listed(opened);
}

// The old text ends at the first Ctrl-Z among the last 256 bytes, or at the end of the file.
std::uint64_t BulletinWriter::findAppendStart() {
  std::uint64_t size = failure::valueOrRaise(files_.seek(handle_, 0, platform::SeekOrigin::End));
  oldEnd_ = size;
  std::uint64_t position = size < kMarkerSearchLength ? 0 : size - kMarkerSearchLength;
  failure::valueOrRaise(files_.seek(handle_, position, platform::SeekOrigin::Start));
  if (buffer_) return findAppendStartInOneRead(position);
  for (;;) {
    char byte = 0;
    std::size_t count = failure::valueOrRaise(files_.read(handle_, &byte, 1));
    if (count == 0 || byte == io::kCtrlZ) return position;
    position += count;
  }
}

// The bytes up to the old end are read at once and kept for the journal.
std::uint64_t BulletinWriter::findAppendStartInOneRead(std::uint64_t position) {
  oldTail_.resize(static_cast<std::size_t>(oldEnd_ - position));
  oldTail_.resize(failure::valueOrRaise(files_.read(handle_, oldTail_.data(), oldTail_.size())));
  oldTailStart_ = position;
  return position + std::min(oldTail_.find(io::kCtrlZ), oldTail_.size());
}

void BulletinWriter::hold(std::string_view bytes, failure::ProgramPosition position) {
  buffer_->add(bytes, position);
  column_ += bytes.size();
}

// Over the old bytes at the run's own offset, then at the file's end, as item by item: a line
// another program appends meanwhile lands between two writes, not under one.
void BulletinWriter::writeBuffered() {
  std::string_view pending = buffer_->bytes();
  std::size_t done = 0;
  if (oldBytesLeft_ != 0) {
    done = std::min(oldBytesLeft_, pending.size());
    writeBufferedPart(pending.substr(0, done), 0);
    // As item by item, the switch to the end belongs to the item that reached the old end.
    failure::atStep(buffer_->positionAt(done - 1), [&] { wroteOverOldBytes(done); });
  }
  if (done < pending.size()) writeBufferedPart(pending.substr(done), done);
  buffer_->clear();
}

void BulletinWriter::writeBufferedPart(std::string_view part, std::size_t offset) {
  platform::OsResult<std::size_t> written = files_.write(handle_, part.data(), part.size());
  if (!written.ok() || written.value < part.size()) [[unlikely]]
    raiseBufferedFailure(written, offset, part.size());
}

// Reported as the item whose byte the write could not write, as item by item; a device error
// beside a whole write counts from the write's first byte.
void BulletinWriter::raiseBufferedFailure(platform::OsResult<std::size_t> written,
                                          std::size_t offset, std::size_t size) {
  std::size_t failedAt = offset + (!written.failed && written.value < size ? written.value : 0);
  failure::atStep(buffer_->positionAt(failedAt), [&] {
    failure::valueOrRaise(written);
    refuseFullDisk();
  });
  refuseFullDisk();
}

void BulletinWriter::close() {
  openFiles_.close(handle_);
}

void BulletinWriter::appendAtEnd() {
  failure::valueOrRaise(files_.appendAtEnd(handle_));
}

// The write that reaches the old end is the last at the run's own offset.
void BulletinWriter::wroteOverOldBytes(std::size_t written) {
  oldBytesLeft_ -= std::min(oldBytesLeft_, written);
  if (oldBytesLeft_ == 0) appendAtEnd();
}

void BulletinWriter::refuseFullDisk() {
  failure::raiseRunError(failure::error_number::kDiskFull);
}

}  // namespace parmoden::bulletin
