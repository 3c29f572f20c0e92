#pragma once

#include "platform/file_system.h"

namespace parmoden::check {

// The file services with every way of changing something shut off: no open for writing, no
// creation, no write, and no switch of a device to raw mode.
class ReadOnlyFiles final : public platform::FileSystem {
 public:
  explicit ReadOnlyFiles(platform::FileSystem& files) : files_(files) {}

  platform::OsResult openExisting(const std::string& path, platform::AccessMode mode) override {
    if (mode != platform::AccessMode::ReadOnly) return refused();
    return files_.openExisting(path, mode);
  }
  platform::OsResult create(const std::string&) override { return refused(); }
  platform::OsResult deviceKind(platform::Handle handle) override {
    return files_.deviceKind(handle);
  }
  platform::OsResult sameFile(platform::Handle first, platform::Handle second) override {
    return files_.sameFile(first, second);
  }
  // The check reads nothing from a device, so it leaves the device's settings alone.
  platform::OsResult setRawMode(platform::Handle) override { return platform::OsResult::success(); }
  platform::OsResult inputWaiting(platform::Handle handle) override {
    return files_.inputWaiting(handle);
  }
  platform::OsResult seek(platform::Handle handle, std::uint64_t offset,
                          platform::SeekOrigin origin) override {
    return files_.seek(handle, offset, origin);
  }
  platform::OsResult read(platform::Handle handle, char* buffer, std::size_t count) override {
    return files_.read(handle, buffer, count);
  }
  platform::OsResult write(platform::Handle, const char*, std::size_t) override {
    return refused();
  }
  platform::OsResult close(platform::Handle handle) override { return files_.close(handle); }

 private:
  static platform::OsResult refused() {
    return platform::OsResult::refusal(platform::os_error::kAccessDenied);
  }

  platform::FileSystem& files_;
};

}  // namespace parmoden::check
