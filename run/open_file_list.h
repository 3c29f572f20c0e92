#pragma once

#include <vector>

#include "failure/run_error.h"
#include "platform/file_system.h"

namespace parmoden::run {

// The run's open files, newest first. Whatever is still listed when the list goes away is closed
// quietly, as the operating system would at process exit.
class OpenFileList {
 public:
  explicit OpenFileList(platform::FileSystem& files) : files_(files) {}
  OpenFileList(const OpenFileList&) = delete;
  OpenFileList& operator=(const OpenFileList&) = delete;
  ~OpenFileList();

  void add(platform::Handle handle);
  // Closes one file and takes it off the list; a refusal is raised at the given step.
  void close(platform::Handle handle, failure::ProgramPosition programPosition);
  // Closes every listed file, newest first, and stops quietly at the first close that fails.
  void closeAll();
  bool empty() const { return newestFirst_.empty(); }

 private:
  void remove(platform::Handle handle);

  platform::FileSystem& files_;
  std::vector<platform::Handle> newestFirst_;
};

}  // namespace parmoden::run
