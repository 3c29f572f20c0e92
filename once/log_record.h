// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace parmoden::once {

// What a configuration's last good run read of its log: which file, how far, and fingerprints of
// the file's first bytes and of the bytes right before that point, by which a later run tells the
// same log grown longer from a log truncated or written anew under the same name.
struct LogRecord {
  platform::FileIdentity log;
  std::uint64_t offset = 0;
  std::uint64_t headLength = 0;
  std::uint64_t headFingerprint = 0;
  std::uint64_t tailLength = 0;
  std::uint64_t tailFingerprint = 0;
  std::uint64_t run = 0;  // names the run that wrote it, as its journal does

  bool operator==(const LogRecord&) const = default;
};

std::string formatRecord(const LogRecord& record);
// Nothing for a file that is not a whole record.
std::optional<LogRecord> parseRecord(std::string_view text);

}  // namespace parmoden::once
