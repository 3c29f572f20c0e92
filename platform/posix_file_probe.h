#pragma once

#include "platform/file_probe.h"

namespace parmoden::platform {

// Answers from stat(2) and faccessat(2) with the effective user's rights, as open(2) would judge.
class PosixFileProbe final : public FileProbe {
 public:
  OsResult probeReadWrite(const std::string& path) override;
  bool sameFile(const std::string& first, const std::string& second) override;
};

}  // namespace parmoden::platform
