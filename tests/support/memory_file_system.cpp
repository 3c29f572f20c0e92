#include "memory_file_system.h"

#include <algorithm>

namespace parmoden::testing {

using platform::OsResult;

std::optional<OsResult> MemoryFileSystem::begin(const std::string& call) {
  ++callCount;
  calls.push_back(call);
  shortenThisWrite_ = false;
  deviceErrorThisCall_ = false;
  if (!injected || injected->callNumber != callCount) return std::nullopt;
  switch (injected->fault) {
    case Fault::Refuse:
      return OsResult::refusal(injected->code);
    case Fault::WriteShort:
      shortenThisWrite_ = true;
      break;
    case Fault::DeviceErrorOnSuccess:
      deviceErrorThisCall_ = true;
      break;
  }
  return std::nullopt;
}

OsResult MemoryFileSystem::finish(OsResult result) {
  if (deviceErrorThisCall_) result.deviceError = injected->code;
  return result;
}

OsResult MemoryFileSystem::openHandle(const std::string& path) {
  platform::Handle handle = nextHandle_++;
  open_[handle] = OpenFile{path, 0};
  openedPaths_.push_back(path);
  return OsResult::success(static_cast<std::uint64_t>(handle));
}

static std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

OsResult MemoryFileSystem::openExisting(const std::string& path, platform::AccessMode mode) {
  if (auto fault = begin("open " + path)) return *fault;
  bool exists = files.contains(path) || characterDevices.contains(path);
  if (!exists) {
    return finish(OsResult::refusal(directories.contains(directoryOf(path))
                                        ? platform::os_error::kFileNotFound
                                        : platform::os_error::kPathNotFound));
  }
  if (mode == platform::AccessMode::ReadWrite && readOnly.contains(path)) {
    return finish(OsResult::refusal(platform::os_error::kAccessDenied));
  }
  return finish(openHandle(path));
}

OsResult MemoryFileSystem::create(const std::string& path) {
  if (auto fault = begin("create " + path)) return *fault;
  if (!directories.contains(directoryOf(path))) {
    return finish(OsResult::refusal(platform::os_error::kPathNotFound));
  }
  files[path];
  return finish(openHandle(path));
}

OsResult MemoryFileSystem::deviceKind(platform::Handle handle) {
  if (auto fault = begin("device")) return *fault;
  bool device = characterDevices.contains(open_.at(handle).path);
  return finish(OsResult::success(static_cast<std::uint64_t>(
      device ? platform::DeviceKind::CharacterDevice : platform::DeviceKind::DiskFile)));
}

OsResult MemoryFileSystem::sameFile(platform::Handle first, platform::Handle second) {
  if (auto fault = begin("same")) return *fault;
  return finish(OsResult::success(open_.at(first).path == open_.at(second).path ? 1 : 0));
}

OsResult MemoryFileSystem::setRawMode(platform::Handle) {
  if (auto fault = begin("raw")) return *fault;
  return finish(OsResult::success());
}

OsResult MemoryFileSystem::inputWaiting(platform::Handle handle) {
  if (auto fault = begin("waiting")) return *fault;
  OpenFile& file = open_.at(handle);
  return finish(OsResult::success(file.position < files[file.path].size() ? 1 : 0));
}

OsResult MemoryFileSystem::seek(platform::Handle handle, std::uint64_t offset,
                                platform::SeekOrigin origin) {
  if (auto fault = begin("seek")) return *fault;
  OpenFile& file = open_.at(handle);
  file.position = origin == platform::SeekOrigin::Start ? offset : files[file.path].size() + offset;
  return finish(OsResult::success(file.position));
}

OsResult MemoryFileSystem::read(platform::Handle handle, char* buffer, std::size_t count) {
  if (auto fault = begin("read")) return *fault;
  OpenFile& file = open_.at(handle);
  const std::string& bytes = files[file.path];
  std::size_t available = file.position < bytes.size() ? bytes.size() - file.position : 0;
  std::size_t taken = std::min(count, available);
  std::copy_n(bytes.data() + file.position, taken, buffer);
  file.position += taken;
  return finish(OsResult::success(taken));
}

OsResult MemoryFileSystem::write(platform::Handle handle, const char* bytes, std::size_t count) {
  if (auto fault = begin("write " + std::string(bytes, count))) return *fault;
  OpenFile& file = open_.at(handle);
  std::size_t taken = shortenThisWrite_ ? count / 2 : count;
  std::string& contents = files[file.path];
  if (contents.size() < file.position + taken) contents.resize(file.position + taken);
  contents.replace(file.position, taken, bytes, taken);
  writtenByCall[callCount].assign(bytes, taken);
  file.position += taken;
  return finish(OsResult::success(taken));
}

OsResult MemoryFileSystem::close(platform::Handle handle) {
  // A refused close still releases the handle, as on Linux.
  std::optional<OsResult> fault = begin("close");
  open_.erase(handle);
  if (fault) return *fault;
  return finish(OsResult::success());
}

}  // namespace parmoden::testing
