#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"

namespace parmoden::testing {

// Files kept in memory, with a counter of calls so that any single call can be made to fail.
class MemoryFileSystem final : public platform::FileSystem {
 public:
  enum class Fault { Refuse, WriteShort, DeviceErrorOnSuccess };

  struct InjectedFault {
    std::size_t callNumber;  // 1-based, counting every call
    Fault fault;
    int code;  // extended error code for Refuse, device error code for DeviceErrorOnSuccess
  };

  std::map<std::string, std::string> files;
  std::set<std::string> directories{"."};
  std::set<std::string> characterDevices;
  std::set<std::string> readOnly;

  std::optional<InjectedFault> injected;
  std::size_t callCount = 0;
  std::vector<std::string> calls;                    // "open PATH", "read", "write N" ... in order
  std::map<std::size_t, std::string> writtenByCall;  // the bytes each write put in a file

  platform::OsResult openExisting(const std::string& path, platform::AccessMode mode) override;
  platform::OsResult create(const std::string& path) override;
  platform::OsResult deviceKind(platform::Handle handle) override;
  platform::OsResult sameFile(platform::Handle first, platform::Handle second) override;
  platform::OsResult setRawMode(platform::Handle handle) override;
  platform::OsResult inputWaiting(platform::Handle handle) override;
  platform::OsResult seek(platform::Handle handle, std::uint64_t offset,
                          platform::SeekOrigin origin) override;
  platform::OsResult read(platform::Handle handle, char* buffer, std::size_t count) override;
  platform::OsResult write(platform::Handle handle, const char* bytes, std::size_t count) override;
  platform::OsResult close(platform::Handle handle) override;

  std::size_t openHandleCount() const { return open_.size(); }
  std::vector<std::string> openedPaths() const { return openedPaths_; }

 private:
  struct OpenFile {
    std::string path;
    std::uint64_t position = 0;
  };

  // Counts the call and gives the injected fault's outcome when it is this call's turn.
  std::optional<platform::OsResult> begin(const std::string& call);
  platform::OsResult finish(platform::OsResult result);
  platform::OsResult openHandle(const std::string& path);

  std::map<platform::Handle, OpenFile> open_;
  std::vector<std::string> openedPaths_;
  platform::Handle nextHandle_ = 5;
  bool shortenThisWrite_ = false;
  bool deviceErrorThisCall_ = false;
};

// Remembers what the run showed on the screen.
class RecordingConsole final : public platform::Console {
 public:
  int clears = 0;
  std::vector<std::string> reports;

  void clearScreen() override { ++clears; }
  void showReport(std::string_view report) override { reports.emplace_back(report); }
};

}  // namespace parmoden::testing
