// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/page_file.h"

#include <cerrno>
#include <filesystem>
#include <iomanip>
#include <random>
#include <sstream>
#include <utility>

namespace parmoden::atxcat {
namespace {

// Names of new files are drawn at random; a name that another run holds is drawn again, this
// often at most.
constexpr int kNameDraws = 32;

constexpr const char* kCannotWrite = "cannot write the new page, left as it was";

std::string drawnNameBeside(const std::string& pagePath, std::random_device& random) {
  std::ostringstream name;
  name << pagePath << '.' << std::hex << std::setw(8) << std::setfill('0') << random() << ".tmp";
  return name.str();
}

PageFailure failure(const std::string& path, std::string what, const platform::OsOutcome& outcome) {
  return PageFailure{path, std::move(what), outcome.cause.systemError};
}

// The new file's drawn name means nothing to the sysop; the page and its directory do.
std::string directoryText(const std::string& pagePath) {
  std::string directory = std::filesystem::path(pagePath).parent_path().string();
  return directory.empty() ? "the current directory" : "its directory " + directory;
}

}  // namespace

PageFile::~PageFile() {
  // Nothing is reported from here: the page itself is as it was, or already in place.
  if (handle_) static_cast<void>(files_.close(*handle_));
  if (!placed_ && !newPath_.empty()) static_cast<void>(files_.remove(newPath_));
}

std::optional<PageFailure> PageFile::create() {
  std::random_device random;
  std::string path;
  platform::OsResult<platform::Handle> created;
  for (int draw = 0; draw < kNameDraws; ++draw) {
    path = drawnNameBeside(pagePath_, random);
    created = files_.create(path);
    if (!created.refusedWith(platform::os_error::kFileExists)) break;
  }
  if (created.failed)
    return failure(pagePath_, "cannot make the new page in " + directoryText(pagePath_), created);
  newPath_ = path;
  handle_ = created.value;
  return std::nullopt;
}

// A write that takes fewer bytes than it was given found the disk full.
void PageFile::write(std::string_view bytes) {
  if (writeFailure_ || bytes.empty()) return;
  platform::OsResult<std::size_t> written = files_.write(*handle_, bytes.data(), bytes.size());
  if (!written.ok()) {
    writeFailure_ = failure(pagePath_, kCannotWrite, written);
  } else if (written.value < bytes.size()) {
    writeFailure_ = PageFailure{pagePath_, kCannotWrite, ENOSPC};
  }
}

// Without the sync a crash soon after the rename could leave an empty page in place of the old.
std::optional<PageFailure> PageFile::putInPlace() {
  if (writeFailure_) return writeFailure_;
  platform::OsResult<platform::Done> synced = files_.sync(*handle_);
  if (!synced.ok()) return failure(pagePath_, kCannotWrite, synced);
  platform::OsResult<platform::Done> closed = files_.close(*handle_);
  handle_.reset();
  if (!closed.ok()) return failure(pagePath_, kCannotWrite, closed);
  platform::OsResult<platform::Done> renamed = files_.rename(newPath_, pagePath_);
  if (!renamed.ok()) return failure(pagePath_, "cannot replace", renamed);
  placed_ = true;
  return std::nullopt;
}

}  // namespace parmoden::atxcat
