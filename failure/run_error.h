#pragma once

#include <cstdint>
#include <exception>

namespace parmoden::failure {

using ProgramPosition = std::uint32_t;

// A failure that ends the run: what failed and at which step.
class RunError : public std::exception {
 public:
  RunError(int errorNumber, ProgramPosition programPosition)
      : errorNumber_(errorNumber), programPosition_(programPosition) {}

  int errorNumber() const { return errorNumber_; }
  ProgramPosition programPosition() const { return programPosition_; }
  const char* what() const noexcept override { return "run error"; }

 private:
  int errorNumber_;
  ProgramPosition programPosition_;
};

namespace error_number {
inline constexpr int kOutOfMemory = 7;
inline constexpr int kStringTooLong = 15;
inline constexpr int kDeviceNotFile = 54;
inline constexpr int kDiskFull = 61;
inline constexpr int kNothingLeftToRead = 62;
inline constexpr int kBadFileName = 64;
}  // namespace error_number

[[noreturn]] inline void raiseRunError(int errorNumber, ProgramPosition programPosition) {
  throw RunError(errorNumber, programPosition);
}

}  // namespace parmoden::failure
