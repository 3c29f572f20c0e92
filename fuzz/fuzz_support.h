#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace parmoden::fuzz {

inline constexpr std::size_t kMaxStringLength = 32750;
inline constexpr char kEndOfText = 0x1A;
inline constexpr char kCarriageReturn = 0x0D;
inline constexpr char kLineFeed = 0x0A;

// A broken property is a finding: abort, so that libFuzzer keeps the input.
inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\n", property);
  std::abort();
}

inline std::string bytesOf(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Files in memory, small enough to cost nothing per input. A file read as a pipe cannot seek and
// hands out a few bytes per read, as a slow writer on the other end would.
class MemoryFiles final : public platform::FileSystem {
 public:
  std::map<std::string, std::string> files;
  bool readsAsPipe = false;

  platform::OsResult openExisting(const std::string& path, platform::AccessMode) override {
    if (!files.contains(path))
      return platform::OsResult::refusal(platform::os_error::kFileNotFound);
    return handOut(path);
  }
  platform::OsResult create(const std::string& path) override {
    files[path];
    return handOut(path);
  }
  platform::OsResult deviceKind(platform::Handle) override {
    return platform::OsResult::success(static_cast<std::uint64_t>(
        readsAsPipe ? platform::DeviceKind::Pipe : platform::DeviceKind::DiskFile));
  }
  platform::OsResult sameFile(platform::Handle first, platform::Handle second) override {
    return platform::OsResult::success(open_.at(first).path == open_.at(second).path ? 1 : 0);
  }
  platform::OsResult setRawMode(platform::Handle) override { return platform::OsResult::success(); }
  platform::OsResult inputWaiting(platform::Handle) override {
    return platform::OsResult::success();
  }
  platform::OsResult seek(platform::Handle handle, std::uint64_t offset,
                          platform::SeekOrigin origin) override {
    require(!readsAsPipe, "a pipe is never sought");
    OpenFile& file = open_.at(handle);
    file.position =
        origin == platform::SeekOrigin::Start ? offset : files[file.path].size() + offset;
    return platform::OsResult::success(file.position);
  }
  platform::OsResult read(platform::Handle handle, char* buffer, std::size_t count) override {
    OpenFile& file = open_.at(handle);
    const std::string& bytes = files[file.path];
    if (readsAsPipe) count = std::min(count, 1 + file.reads++ % kLongestPipeRead);
    std::size_t available = file.position < bytes.size() ? bytes.size() - file.position : 0;
    std::size_t taken = std::min(count, available);
    std::copy_n(bytes.data() + file.position, taken, buffer);
    file.position += taken;
    return platform::OsResult::success(taken);
  }
  platform::OsResult write(platform::Handle handle, const char* bytes, std::size_t count) override {
    OpenFile& file = open_.at(handle);
    std::string& contents = files[file.path];
    if (contents.size() < file.position + count) contents.resize(file.position + count);
    contents.replace(file.position, count, bytes, count);
    file.position += count;
    return platform::OsResult::success(count);
  }
  platform::OsResult close(platform::Handle handle) override {
    open_.erase(handle);
    return platform::OsResult::success();
  }

  std::size_t openCount() const { return open_.size(); }

 private:
  // Odd, so that pipe reads end at every offset within a 128-byte block over a long file.
  static constexpr std::size_t kLongestPipeRead = 13;

  struct OpenFile {
    std::string path;
    std::uint64_t position = 0;
    std::size_t reads = 0;
  };

  platform::OsResult handOut(const std::string& path) {
    open_[next_] = OpenFile{path};
    return platform::OsResult::success(static_cast<std::uint64_t>(next_++));
  }

  std::map<platform::Handle, OpenFile> open_;
  platform::Handle next_ = 3;
};

// The text of a log as its reader must see it: everything before the first Ctrl-Z.
inline std::string_view textBeforeEndMarker(std::string_view log) {
  return log.substr(0, std::min(log.find(kEndOfText), log.size()));
}

// The lines of that text by the plainest reading of the rules: split at every CR, one LF right
// behind a CR belonging to the line end, and no empty line after a final line end.
inline std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = std::min(text.find(kCarriageReturn), text.size());
    lines.push_back(text.substr(0, end));
    std::size_t next = end == text.size() ? end : end + 1;
    if (next < text.size() && text[next] == kLineFeed) ++next;
    text.remove_prefix(next);
  }
  return lines;
}

// How many lines come before the first one that is too long to be read.
inline std::size_t readableLineCount(const std::vector<std::string_view>& lines) {
  auto tooLong = std::find_if(lines.begin(), lines.end(),
                              [](std::string_view line) { return line.size() > kMaxStringLength; });
  return static_cast<std::size_t>(tooLong - lines.begin());
}

}  // namespace parmoden::fuzz
