#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "failure/run_error.h"
#include "log/read_block.h"
#include "platform/file_system.h"
#include "run/bulletin_config.h"
#include "run/open_file_list.h"

namespace parmoden::run {

inline constexpr const char* kConfigFileName = "PARMODEN.CFG";

// Reads the values of the configuration file: separated by CR (with one LF behind it) or comma,
// optionally quoted, leading spaces skipped and nothing validated.
class ConfigReader {
 public:
  ConfigReader(platform::FileSystem& files, platform::Handle handle, platform::DeviceKind kind)
      : block_(files, handle, kind) {}

  void start(failure::ProgramPosition programPosition) { block_.fillFirst(programPosition); }
  std::string readValue(failure::ProgramPosition programPosition);

 private:
  std::string readQuotedValue(failure::ProgramPosition programPosition);
  std::string readUnquotedValue(failure::ProgramPosition programPosition);
  void skipAfterClosingQuote(failure::ProgramPosition programPosition);
  void consumeLineFeedAfterCarriageReturn(failure::ProgramPosition programPosition);

  log::ReadBlock block_;
};

// Sees each value as soon as it is read, so a caller still has the earlier values when a later
// read fails.
using ValueObserver = std::function<void(std::size_t fieldIndex, const std::string& value)>;

// Opens the configuration file in the current directory, reads its fifteen values and closes it.
BulletinConfig loadConfig(platform::FileSystem& files, OpenFileList& openFiles,
                          const ValueObserver& observeValue = {});

}  // namespace parmoden::run
