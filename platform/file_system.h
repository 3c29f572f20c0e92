#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os_result.h"

namespace parmoden::platform {

using Handle = int;

enum class AccessMode { ReadOnly, ReadWrite };

// How a handle is read: a disk file by seek and read, a pipe by read alone, a character device
// one byte at a time.
enum class DeviceKind : std::uint64_t { DiskFile, Pipe, CharacterDevice };

enum class SeekOrigin { Start, End };

// The file services the run uses. Every call answers with an OsResult and never throws, so a
// stand-in can make any single call fail, write short or record a device error.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual OsResult openExisting(const std::string& path, AccessMode mode) = 0;
  virtual OsResult create(const std::string& path) = 0;
  virtual OsResult deviceKind(Handle handle) = 0;
  virtual OsResult sameFile(Handle first, Handle second) = 0;  // value 1 when both name one file
  virtual OsResult setRawMode(Handle handle) = 0;
  virtual OsResult inputWaiting(Handle handle) = 0;  // value 1 when a byte can be read at once
  virtual OsResult seek(Handle handle, std::uint64_t offset, SeekOrigin origin) = 0;
  virtual OsResult read(Handle handle, char* buffer, std::size_t count) = 0;
  virtual OsResult write(Handle handle, const char* bytes, std::size_t count) = 0;
  virtual OsResult close(Handle handle) = 0;
};

inline Handle handleOf(const OsResult& opened) {
  return static_cast<Handle>(opened.value);
}

}  // namespace parmoden::platform
