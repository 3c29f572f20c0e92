#pragma once

#include <optional>
#include <string>

#include "failure/run_error.h"
#include "log/read_block.h"
#include "platform/file_system.h"
#include "run/open_file_list.h"

namespace parmoden::log {

// Reads the toss/scan log as lines: only CR ends a line, one LF behind it belongs to the line
// end, and a Ctrl-Z ends the text without ever being passed.
class LogReader {
 public:
  LogReader(platform::FileSystem& files, run::OpenFileList& openFiles)
      : files_(files), openFiles_(openFiles) {}

  void open(const std::string& path, failure::ProgramPosition programPosition);
  bool atEnd(failure::ProgramPosition programPosition);
  std::string readLine(failure::ProgramPosition programPosition);
  // The open file, if the log is one; the keyboard is not.
  std::optional<platform::Handle> handle() const {
    if (source_ == Source::Keyboard) return std::nullopt;
    return handle_;
  }

 private:
  enum class Source { Blocks, CharacterDevice, Keyboard };

  void openFile(const std::string& name, failure::ProgramPosition programPosition);
  std::string readBlockLine(failure::ProgramPosition programPosition);
  std::string readDeviceLine(failure::ProgramPosition programPosition);

  platform::FileSystem& files_;
  run::OpenFileList& openFiles_;
  Source source_ = Source::Blocks;
  platform::Handle handle_ = -1;
  std::optional<ReadBlock> block_;
};

}  // namespace parmoden::log
