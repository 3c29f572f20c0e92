// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// Any bytes as PARMODEN.CFG: the fifteen values come out within the string limit, or the read
// stops with "nothing left" or "too long" at the step of the value under way.
#include <optional>

#include "config/config_reader.h"
#include "failure/program_positions.h"
#include "failure/run_error.h"
#include "fuzz_support.h"

namespace parmoden::fuzz {
namespace {

namespace position = failure::position;

struct Loaded {
  std::optional<config::BulletinConfig> config;
  int errorNumber = 0;
  failure::ProgramPosition programPosition = 0;
  std::size_t filesLeftOpen = 0;
};

Loaded load(const std::string& bytes, bool readsAsPipe) {
  MemoryFileSystem files;
  files.recordsCalls = false;
  files.readsAsPipe = readsAsPipe;
  files.files[config::kConfigFileName] = bytes;
  Loaded loaded;
  {
    io::OpenFileList openFiles(files);
    try {
      loaded.config = config::loadConfig(files, openFiles);
    } catch (const failure::RunError& error) {
      loaded.errorNumber = error.errorNumber();
      loaded.programPosition = error.programPosition();
    }
    loaded.filesLeftOpen = files.openHandleCount();
  }
  require(files.openHandleCount() == 0, "the end of the run releases the configuration file");
  return loaded;
}

// The most bytes kept from any stretch between two of the ending bytes.
std::size_t longestRunWithout(std::string_view bytes, std::string_view ends,
                              std::string_view dropped = {}) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (char byte : bytes) {
    if (ends.find(byte) != std::string_view::npos) {
      run = 0;
    } else if (dropped.find(byte) == std::string_view::npos) {
      longest = std::max(longest, ++run);
    }
  }
  return longest;
}

// No value can be longer than this: an unquoted one is kept from a stretch without a comma, CR or
// Ctrl-Z, less its LF and TAB bytes; a quoted one lies between a double quote and the next.
std::size_t longestPossibleValue(std::string_view bytes) {
  std::size_t longest = longestRunWithout(bytes, std::string_view(",\r\x1a", 3), "\n\t");
  std::size_t firstQuote = bytes.find('"');
  if (firstQuote != std::string_view::npos) {
    longest = std::max(longest, longestRunWithout(bytes.substr(firstQuote + 1), "\""));
  }
  return longest;
}

bool isValuePosition(failure::ProgramPosition programPosition) {
  for (std::size_t k = 0; k < position::kConfigValueCount; ++k) {
    if (programPosition == position::configValue(k)) return true;
  }
  return false;
}

void checkFailure(const Loaded& loaded, std::string_view bytes) {
  require(loaded.errorNumber == failure::error_number::kNothingLeftToRead ||
              loaded.errorNumber == failure::error_number::kStringTooLong,
          "a configuration fails only for too few values or a value too long");
  require(loaded.errorNumber != failure::error_number::kStringTooLong ||
              longestPossibleValue(bytes) > kMaxStringLength,
          "a value of up to 32,750 bytes is read whole");
  require(isValuePosition(loaded.programPosition), "a failure carries the position of its value");
  require(loaded.filesLeftOpen == 1, "a failed read leaves the file open for the end of the run");
}

void checkValues(const config::BulletinConfig& config, std::size_t fileSize,
                 std::size_t filesLeftOpen) {
  std::size_t keptBytes = 0;
  for (const config::ConfigField& field : config::kConfigFields) {
    const std::string& value = config.*field.member;
    require(value.size() <= kMaxStringLength, "a value holds at most 32,750 bytes");
    keptBytes += value.size();
  }
  require(keptBytes <= fileSize, "values are made only of the file's bytes, each used once");
  require(filesLeftOpen == 0, "the file is closed after the fifteenth value");
}

}  // namespace
}  // namespace parmoden::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parmoden::fuzz;
  const std::string bytes = bytesOf(data, size);
  const Loaded fromDisk = load(bytes, false);
  if (fromDisk.config) {
    checkValues(*fromDisk.config, bytes.size(), fromDisk.filesLeftOpen);
  } else {
    checkFailure(fromDisk, bytes);
  }
  // Where the blocks end must not matter: a pipe's short reads give the same values.
  const Loaded fromPipe = load(bytes, true);
  require(fromPipe.errorNumber == fromDisk.errorNumber &&
              fromPipe.programPosition == fromDisk.programPosition,
          "a pipe fails where the file fails");
  if (fromDisk.config) {
    for (const parmoden::config::ConfigField& field : parmoden::config::kConfigFields) {
      require((*fromPipe.config).*field.member == (*fromDisk.config).*field.member,
              "a pipe gives the values the file gives");
    }
  }
  return 0;
}
