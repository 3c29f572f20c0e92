// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <cstddef>

#include "failure/run_error.h"

// The program position of every step of the run that can fail, in the order of the run. A failure
// carries the position of the step under way; the services a step calls have none of their own.
namespace parmoden::failure::position {

inline constexpr ProgramPosition kOpenConfig = 265;
inline constexpr ProgramPosition kFirstConfigValue = 275;
inline constexpr ProgramPosition kConfigValueStep = 17;
inline constexpr ProgramPosition kCloseConfig = 527;
inline constexpr ProgramPosition kOpenLog = 551;
inline constexpr ProgramPosition kOpenBulletin = 575;
// Only with --exactly-once: take back a run that was cut off and start behind the last good run.
inline constexpr ProgramPosition kResumeLog = 578;
inline constexpr ProgramPosition kEndTest = 582;
// Only with --exactly-once: the journal, before the first write.
inline constexpr ProgramPosition kWriteJournal = 601;
inline constexpr ProgramPosition kReadLine = 629;
inline constexpr ProgramPosition kSeparatorText = 754;
inline constexpr ProgramPosition kSeparatorEnd = 758;
inline constexpr ProgramPosition kStartText = 1066;
inline constexpr ProgramPosition kStartEnd = 1070;
inline constexpr ProgramPosition kEndText = 1330;
inline constexpr ProgramPosition kEndEnd = 1334;
inline constexpr ProgramPosition kTitleText = 1401;
inline constexpr ProgramPosition kTitleEnd = 1405;
inline constexpr ProgramPosition kHeadText = 1541;
inline constexpr ProgramPosition kHeadEnd = 1545;
inline constexpr ProgramPosition kRowStart = 1673;
inline constexpr ProgramPosition kRowNamePad = 1680;
inline constexpr ProgramPosition kRowName = 1715;
inline constexpr ProgramPosition kRowImportedPad = 1722;
inline constexpr ProgramPosition kRowImported = 1757;
inline constexpr ProgramPosition kRowExportedPad = 1764;
inline constexpr ProgramPosition kRowExported = 1799;
inline constexpr ProgramPosition kRowDupesPad = 1806;
inline constexpr ProgramPosition kRowDupes = 1841;
inline constexpr ProgramPosition kRowEnd = 1845;
// Only with --exactly-once: the lines made durable, the record written, the journal removed.
inline constexpr ProgramPosition kCommitRun = 1880;
// Only with --keep-runs: the bulletin cut to its last mail runs, after the run's last line.
inline constexpr ProgramPosition kKeepRuns = 1890;

inline constexpr std::size_t kConfigValueCount = 15;

// Reading configuration value k, counted from 0.
constexpr ProgramPosition configValue(std::size_t k) {
  return kFirstConfigValue + kConfigValueStep * static_cast<ProgramPosition>(k);
}

// Every position of the run, in run order, for the tests and the documentation that list them.
inline constexpr std::array<ProgramPosition, 45> kAll = {
    kOpenConfig,     configValue(0),  configValue(1),  configValue(2),  configValue(3),
    configValue(4),  configValue(5),  configValue(6),  configValue(7),  configValue(8),
    configValue(9),  configValue(10), configValue(11), configValue(12), configValue(13),
    configValue(14), kCloseConfig,    kOpenLog,        kOpenBulletin,   kResumeLog,
    kEndTest,        kWriteJournal,   kReadLine,       kSeparatorText,  kSeparatorEnd,
    kStartText,      kStartEnd,       kEndText,        kEndEnd,         kTitleText,
    kTitleEnd,       kHeadText,       kHeadEnd,        kRowStart,       kRowNamePad,
    kRowName,        kRowImportedPad, kRowImported,    kRowExportedPad, kRowExported,
    kRowDupesPad,    kRowDupes,       kRowEnd,         kCommitRun,      kKeepRuns,
};

constexpr bool inRunOrder() {
  for (std::size_t i = 1; i < kAll.size(); ++i) {
    if (kAll[i - 1] >= kAll[i]) return false;
  }
  return true;
}
static_assert(inRunOrder());

}  // namespace parmoden::failure::position
