#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "failure/run_error.h"
#include "platform/file_system.h"
#include "run/open_file_list.h"

namespace parmoden::bulletin {

// Appends lines to the bulletin. Every item goes straight to the file with its own write, so a
// failure keeps every byte written before it.
class BulletinWriter {
 public:
  static constexpr std::size_t kMarkerSearchLength = 256;
  static constexpr std::size_t kPadPieceLength = 16;

  BulletinWriter(platform::FileSystem& files, run::OpenFileList& openFiles)
      : files_(files), openFiles_(openFiles) {}

  void openAppend(const std::string& path, failure::ProgramPosition programPosition);
  void writeText(std::string_view text, failure::ProgramPosition programPosition);
  void padToColumn(int n, failure::ProgramPosition programPosition);
  void endLine(failure::ProgramPosition programPosition);
  void close(failure::ProgramPosition programPosition);

  // Bytes written since the last line end; colour codes count, since they are bytes in the file.
  std::size_t column() const { return column_; }
  std::uint64_t appendStart() const { return appendStart_; }
  platform::Handle handle() const { return handle_; }

 private:
  platform::Handle openOrCreate(const std::string& name, failure::ProgramPosition programPosition);
  std::uint64_t findAppendStart(failure::ProgramPosition programPosition);
  void writeBytes(std::string_view bytes, failure::ProgramPosition programPosition);

  platform::FileSystem& files_;
  run::OpenFileList& openFiles_;
  platform::Handle handle_ = -1;
  std::size_t column_ = 0;
  std::uint64_t appendStart_ = 0;
};

}  // namespace parmoden::bulletin
