// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <vector>

#include "platform/file_system.h"

namespace parmoden::io {

// The run's open files, newest first. Whatever is still listed when the list goes away is closed
// quietly, as the operating system would at process exit.
class OpenFileList {
 public:
  explicit OpenFileList(platform::FileReader& files) : files_(files) {}
  OpenFileList(const OpenFileList&) = delete;
  OpenFileList& operator=(const OpenFileList&) = delete;
  ~OpenFileList();

  // Lists a handle the system has just handed out; when there is no room to list it, the handle is
  // closed before the failure goes on, so nothing is left open unlisted.
  void add(platform::Handle handle);
  // The handle an open or a creation handed out, listed at once; a refusal, or a device error
  // beside a handle that is then listed all the same, is raised.
  platform::Handle listed(const platform::OsResult<platform::Handle>& opened);
  // Closes one file and takes it off the list; a refusal is raised.
  void close(platform::Handle handle);
  // Closes every listed file, newest first, and stops quietly at the first close that fails.
  void closeAll();
  bool empty() const { return newestFirst_.empty(); }

 private:
  void remove(platform::Handle handle);
  void closeQuietly(platform::Handle handle);

  platform::FileReader& files_;
  std::vector<platform::Handle> newestFirst_;
};

}  // namespace parmoden::io
