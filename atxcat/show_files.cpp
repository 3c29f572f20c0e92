// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/show_files.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "atxcat/colour_code_filter.h"
#include "atxcat/page_file.h"
#include "platform/posix_file_system.h"
#include "platform/terminal_size.h"

namespace parmoden::atxcat {
namespace {

// Large enough that the calls per piece cost nothing beside its bytes, small enough to keep memory
// flat on any file; codes across its boundary are held by the filter.
constexpr std::size_t kReadSize = 64 * 1024;

// The names of the files without their directories, which a web page has no business showing.
std::string titleOfFiles(const std::vector<std::string>& files) {
  std::string title;
  for (const std::string& file : files) {
    if (!title.empty()) title += ", ";
    title += file == kStandardInput ? "standard input" : file.substr(file.find_last_of('/') + 1);
  }
  return title;
}

void reportFailure(std::string_view file, std::string_view what, int errorNumber) {
  std::cerr << "atxcat: " << file << ": " << what;
  if (errorNumber != 0) std::cerr << ": " << std::strerror(errorNumber);
  std::cerr << '\n';
}

// Where the output goes: standard output or the new page.
using Output = std::function<void(const std::string&)>;

// The error number of a read that broke off (0 when the system gave none), or nothing when the
// stream was read to its end.
std::optional<int> showStream(std::istream& in, ColourCodeFilter& filter, const Output& output) {
  errno = 0;
  std::array<char, kReadSize> buffer{};
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    output(filter.feed({buffer.data(), static_cast<std::size_t>(in.gcount())}));
  }
  std::optional<int> readError;
  if (in.bad()) readError = errno;
  output(filter.endOfFile());
  return readError;
}

bool showFile(const std::string& file, ColourCodeFilter& filter, const Output& output) {
  if (file == kStandardInput) {
    auto readError = showStream(std::cin, filter, output);
    if (readError) reportFailure("standard input", "cannot read", *readError);
    return !readError;
  }
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) {
    reportFailure(file, "cannot open", errno);
    return false;
  }
  auto readError = showStream(in, filter, output);
  if (readError) reportFailure(file, "cannot read", *readError);
  return !readError;
}

bool showEachFile(const Request& request, ColourCodeFilter& filter, const Output& output) {
  bool allShown = true;
  for (const std::string& file : request.files) {
    allShown = showFile(file, filter, output) && allShown;
  }
  output(filter.endOfOutput());
  return allShown;
}

void reportPageFailure(const PageFailure& failure) {
  reportFailure(failure.path, failure.what, failure.errorNumber);
}

// The page is put in place only when every file was read, so a web server keeps the old one
// rather than get a page with a file missing.
int writePage(const Request& request, ColourCodeFilter& filter) {
  platform::PosixFileSystem files;
  PageFile page(files, *request.page);
  if (auto failure = page.create()) {
    reportPageFailure(*failure);
    return 1;
  }
  if (!showEachFile(request, filter, [&](const std::string& bytes) { page.write(bytes); })) {
    std::cerr << "atxcat: " << *request.page << ": left as it was\n";
    return 1;
  }
  if (auto failure = page.putInPlace()) {
    reportPageFailure(*failure);
    return 1;
  }
  return 0;
}

}  // namespace

int showFiles(const Request& request) {
  // An ANSI file holds the display file's own bytes, escape sequences too: a terminal must not
  // get them unchecked.
  if (request.mode == OutputMode::AnsiFile && platform::standardOutputIsATerminal()) {
    std::cerr << "atxcat: --ansi writes a file, not to a terminal: redirect standard output\n";
    return 1;
  }

  ColourCodeFilter filter(request.mode, request.title.value_or(titleOfFiles(request.files)));
  if (request.page) return writePage(request, filter);
  bool allShown =
      showEachFile(request, filter, [](const std::string& bytes) { std::cout << bytes; });
  std::cout << std::flush;
  if (!std::cout) {
    std::cerr << "atxcat: cannot write to standard output\n";
    return 1;
  }
  return allShown ? 0 : 1;
}

}  // namespace parmoden::atxcat
