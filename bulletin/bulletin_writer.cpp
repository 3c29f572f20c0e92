#include "bulletin/bulletin_writer.h"

#include "failure/os_error_map.h"
#include "log/file_path.h"

namespace parmoden::bulletin {
namespace {

constexpr char kEndOfText = 0x1A;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSpaces = "                ";
constexpr int kHighestPadColumn = 256;

static_assert(kSpaces.size() == BulletinWriter::kPadPieceLength);

}  // namespace

void BulletinWriter::openAppend(const std::string& path, failure::ProgramPosition programPosition) {
  log::PreparedPath prepared = log::preparePath(path, programPosition);
  if (prepared.device != log::ReservedDevice::None) {
    failure::raiseRunError(failure::error_number::kDeviceNotFile, programPosition);
  }
  handle_ = openOrCreate(prepared.name, programPosition);
  auto kind = static_cast<platform::DeviceKind>(
      failure::checked(files_.deviceKind(handle_), programPosition));
  column_ = 0;
  if (kind == platform::DeviceKind::CharacterDevice) {
    failure::raiseRunError(failure::error_number::kDeviceNotFile, programPosition);
  }
  appendStart_ = findAppendStart(programPosition);
  failure::checked(files_.seek(handle_, appendStart_, platform::SeekOrigin::Start),
                   programPosition);
}

platform::Handle BulletinWriter::openOrCreate(const std::string& name,
                                              failure::ProgramPosition programPosition) {
  platform::OsResult opened = files_.openExisting(name, platform::AccessMode::ReadWrite);
  if (opened.failed && !opened.hasDeviceError() &&
      opened.osError == platform::os_error::kFileNotFound) {
    opened = files_.create(name);
  }
  if (!opened.failed) openFiles_.add(platform::handleOf(opened));
  failure::checked(opened, programPosition);
  return platform::handleOf(opened);
}

// The old text ends at the first Ctrl-Z among the last 256 bytes, or at the end of the file.
std::uint64_t BulletinWriter::findAppendStart(failure::ProgramPosition programPosition) {
  std::uint64_t size =
      failure::checked(files_.seek(handle_, 0, platform::SeekOrigin::End), programPosition);
  std::uint64_t position = size < kMarkerSearchLength ? 0 : size - kMarkerSearchLength;
  failure::checked(files_.seek(handle_, position, platform::SeekOrigin::Start), programPosition);
  for (;;) {
    char byte = 0;
    std::uint64_t count = failure::checked(files_.read(handle_, &byte, 1), programPosition);
    if (count == 0 || byte == kEndOfText) return position;
    position += count;
  }
}

void BulletinWriter::writeText(std::string_view text, failure::ProgramPosition programPosition) {
  if (!text.empty()) writeBytes(text, programPosition);
}

void BulletinWriter::padToColumn(int n, failure::ProgramPosition programPosition) {
  std::size_t target = (n < 1 || n > kHighestPadColumn) ? 0 : static_cast<std::size_t>(n - 1);
  if (target < column_) endLine(programPosition);
  while (column_ < target) {
    writeBytes(kSpaces.substr(0, std::min(kPadPieceLength, target - column_)), programPosition);
  }
}

void BulletinWriter::endLine(failure::ProgramPosition programPosition) {
  writeBytes(kLineEnd, programPosition);
  column_ = 0;
}

void BulletinWriter::close(failure::ProgramPosition programPosition) {
  openFiles_.close(handle_, programPosition);
}

void BulletinWriter::writeBytes(std::string_view bytes, failure::ProgramPosition programPosition) {
  std::uint64_t written =
      failure::checked(files_.write(handle_, bytes.data(), bytes.size()), programPosition);
  column_ += static_cast<std::size_t>(written);
  if (written < bytes.size()) {
    failure::raiseRunError(failure::error_number::kDiskFull, programPosition);
  }
}

}  // namespace parmoden::bulletin
