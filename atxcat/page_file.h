// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"

namespace parmoden::atxcat {

// A step of writing the page that failed: the file, what could not be done, the system's error
// number (0 when it gave none).
struct PageFailure {
  std::string path;
  std::string what;
  int errorNumber;
};

// A page written under a new name beside its own and renamed over it once whole, so that a web
// server serves the old page or the new one, never part of one. Unless it was put in place, the
// new file is removed when this goes.
class PageFile {
 public:
  PageFile(platform::FileSystem& files, std::string pagePath)
      : files_(files), pagePath_(std::move(pagePath)) {}
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;
  ~PageFile();

  std::optional<PageFailure> create();
  // A failure is kept for putInPlace to report; nothing more is written after it.
  void write(std::string_view bytes);
  // Makes the new page durable and renames it over the old one.
  std::optional<PageFailure> putInPlace();

 private:
  platform::FileSystem& files_;
  std::string pagePath_;
  std::string newPath_;  // empty until the new file is made
  std::optional<platform::Handle> handle_;
  std::optional<PageFailure> writeFailure_;
  bool placed_ = false;
};

}  // namespace parmoden::atxcat
