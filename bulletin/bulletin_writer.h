#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "input/open_file_list.h"
#include "platform/file_system.h"

namespace parmoden::bulletin {

// Appends lines to the bulletin. Every item goes straight to the file with its own write, so a
// failure keeps every byte written before it.
class BulletinWriter {
 public:
  static constexpr std::size_t kMarkerSearchLength = 256;
  static constexpr std::size_t kPadPieceLength = 16;

  BulletinWriter(platform::FileSystem& files, input::OpenFileList& openFiles)
      : files_(files), openFiles_(openFiles) {}

  void openAppend(const std::string& path);
  void writeText(std::string_view text);
  void padToColumn(int n);
  void endLine();
  void close();

  // Bytes written since the last line end; colour codes count, since they are bytes in the file.
  std::size_t column() const { return column_; }
  std::uint64_t appendStart() const { return appendStart_; }
  const platform::FileInfo& file() const { return file_; }

 private:
  platform::Handle openOrCreate(const std::string& name);
  platform::OsResult<platform::Handle> createOrOpenNew(const std::string& name);
  std::uint64_t findAppendStart();
  void writeBytes(std::string_view bytes);

  platform::FileSystem& files_;
  input::OpenFileList& openFiles_;
  platform::Handle handle_ = -1;
  platform::FileInfo file_;
  std::size_t column_ = 0;
  std::uint64_t appendStart_ = 0;
};

}  // namespace parmoden::bulletin
