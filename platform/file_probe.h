#pragma once

#include <cstdint>
#include <string>

#include "platform/os_result.h"

namespace parmoden::platform {

// What a probe found at a path that an open would accept.
enum class ProbedFile : std::uint64_t { Missing, DiskFile, Pipe, CharacterDevice };

// Asks about a file without opening or creating it, so that a check changes nothing.
class FileProbe {
 public:
  virtual ~FileProbe() = default;

  // What opening the path for reading and writing, or creating it when it is missing, would meet:
  // the refusal the open or the creation would get, or success with the ProbedFile as value.
  virtual OsResult probeReadWrite(const std::string& path) = 0;
  // Whether both paths name one existing file, under whatever names or links.
  virtual bool sameFile(const std::string& first, const std::string& second) = 0;
};

inline ProbedFile probedFileOf(const OsResult& probed) {
  return static_cast<ProbedFile>(probed.value);
}

}  // namespace parmoden::platform
