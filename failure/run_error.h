// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string_view>

#include "platform/os_result.h"

namespace parmoden::failure {

using ProgramPosition = std::uint32_t;
inline constexpr ProgramPosition kNoPosition = 0;

// The run's own error numbers; every other number is the translation of a system refusal.
namespace error_number {
inline constexpr int kOutOfMemory = 7;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kStringTooLong = 15;
inline constexpr int kDeviceNotFile = 54;
inline constexpr int kDiskFull = 61;
inline constexpr int kNothingLeftToRead = 62;
inline constexpr int kBadFileName = 64;
}  // namespace error_number

// A rule of the run itself that refused a step, where no system call did.
enum class RunRule : std::uint8_t {
  None,
  BulletinIsTheLog,
  // A file the run keeps for itself (--exactly-once) that it cannot trust: a pipe or a device under
  // its name, or one that is not a whole file of its kind.
  StateFileNotAFile,
  DamagedRecord,
  DamagedJournal,
  JournalOfAnotherFile,
  // A run under --exactly-once that was cut off waits to be put back from its journal; a trim
  // would take its half lines into a new file that no journal describes.
  JournalWaits,
  // The trim's rename would leave the bulletin's other hard links to the old file.
  BulletinHasOtherLinks,
};

// A failure that ends the run: what failed and, once the step that met it is known, at which step.
// The services raise it without a position; the step adds its own on the way out.
class RunError : public std::exception {
 public:
  explicit RunError(int errorNumber, platform::SystemCause cause = {}, RunRule rule = RunRule::None)
      : errorNumber_(errorNumber), cause_(cause), rule_(rule) {}
  RunError(int errorNumber, ProgramPosition programPosition)
      : errorNumber_(errorNumber), programPosition_(programPosition) {}

  int errorNumber() const { return errorNumber_; }
  ProgramPosition programPosition() const { return programPosition_; }
  // The system call that was refused, when one was.
  const platform::SystemCause& cause() const { return cause_; }
  // A rule of the run that refused, when no system call did.
  RunRule rule() const { return rule_; }
  const char* what() const noexcept override { return "run error"; }

  // The innermost step that knows its position keeps it.
  void attachPosition(ProgramPosition programPosition) {
    if (programPosition_ == kNoPosition) programPosition_ = programPosition;
  }

 private:
  int errorNumber_;
  ProgramPosition programPosition_ = kNoPosition;
  platform::SystemCause cause_;
  RunRule rule_ = RunRule::None;
};

[[noreturn]] inline void raiseRunError(int errorNumber) {
  throw RunError(errorNumber);
}

// Runs one step of the run: a failure raised inside, running out of memory included, leaves it
// with the step's position.
// It wraps every write of every line, so it is always in line: no frame between a step and its
// call.
template <typename Step>
[[gnu::always_inline]] inline decltype(auto) atStep(ProgramPosition programPosition, Step&& step) {
  try {
    return step();
  } catch (RunError& error) {
    error.attachPosition(programPosition);
    throw;
  } catch (const std::bad_alloc&) {
    throw RunError(error_number::kOutOfMemory, programPosition);
  }
}

}  // namespace parmoden::failure
