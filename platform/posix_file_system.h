#pragma once

#include <termios.h>

#include <map>

#include "platform/file_system.h"

namespace parmoden::platform {

// The file services on Linux. Refusals come back as the extended error codes of the old services,
// and the errno values that stand for a failing device are recorded as device errors.
class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem();
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;
  ~PosixFileSystem() override;

  OsResult openExisting(const std::string& path, AccessMode mode) override;
  OsResult create(const std::string& path) override;
  OsResult deviceKind(Handle handle) override;
  OsResult sameFile(Handle first, Handle second) override;
  OsResult setRawMode(Handle handle) override;
  OsResult inputWaiting(Handle handle) override;
  OsResult seek(Handle handle, std::uint64_t offset, SeekOrigin origin) override;
  OsResult read(Handle handle, char* buffer, std::size_t count) override;
  OsResult write(Handle handle, const char* bytes, std::size_t count) override;
  OsResult close(Handle handle) override;

 private:
  void restoreTerminal(Handle handle);

  std::map<Handle, termios> terminalsInRawMode_;
  void (*previousFileSizeSignal_)(int) = nullptr;
};

}  // namespace parmoden::platform
