// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace parmoden::once {

// Written beside the bulletin before a run's first write and removed after its last: how to put
// the bulletin back as it was, and which record the run would have written had it finished.
struct BulletinJournal {
  platform::FileIdentity bulletin;
  std::uint64_t oldSize = 0;
  std::uint64_t appendStart = 0;
  std::string oldBytes;    // from appendStart to oldSize
  std::string recordPath;  // absolute, so that a run of any configuration can look
  std::uint64_t run = 0;   // the record holds this once the run has finished

  bool operator==(const BulletinJournal&) const = default;
};

inline constexpr std::string_view kJournalSuffix = "-journal";
// The journal while it is written, before its rename; one that a kill left is removed unread.
inline constexpr std::string_view kNewJournalSuffix = "-journal.new";

std::string formatJournal(const BulletinJournal& journal);
// Nothing for a file that is not a whole journal.
std::optional<BulletinJournal> parseJournal(std::string_view text);

}  // namespace parmoden::once
