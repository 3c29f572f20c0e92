// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// Any bytes as the log: the reader gives exactly the lines of the text before the first Ctrl-Z,
// from a file as from a pipe, in blocks of 128 bytes as in larger ones, and stops with "too long"
// at the first line over 32,750 bytes.
#include "failure/program_positions.h"
#include "failure/run_error.h"
#include "fuzz_support.h"
#include "log/log_reader.h"

namespace parmoden::fuzz {
namespace {

namespace position = failure::position;
using failure::atStep;
constexpr const char* kLogPath = "toss.log";
// The default run's block, one a few times larger, whose ends fall inside the inputs, and the
// block of a run under --exactly-once.
constexpr std::size_t kBlockSizes[] = {128, 384, 128 << 10};

struct ReadOutcome {
  std::vector<std::string> lines;
  int errorNumber = 0;
  failure::ProgramPosition programPosition = 0;
};

ReadOutcome readWholeLog(const std::string& bytes, bool readsAsPipe, std::size_t blockSize) {
  MemoryFileSystem files;
  files.recordsCalls = false;
  files.readsAsPipe = readsAsPipe;
  files.files[kLogPath] = bytes;
  io::OpenFileList openFiles(files);
  MemoryTerminal terminal(files);
  log::LogReader reader(files, terminal, openFiles);
  reader.readInBlocksOf(blockSize);
  ReadOutcome outcome;
  auto atEnd = [&] { return atStep(position::kEndTest, [&] { return reader.atEnd(); }); };
  try {
    atStep(position::kOpenLog, [&] { reader.open(kLogPath); });
    while (!atEnd()) {
      outcome.lines.emplace_back(atStep(position::kReadLine, [&] { return reader.readLine(); }));
    }
    require(atEnd(), "the end of the log stays the end");
  } catch (const failure::RunError& error) {
    outcome.errorNumber = error.errorNumber();
    outcome.programPosition = error.programPosition();
  }
  return outcome;
}

void checkAgainstText(const ReadOutcome& outcome, std::string_view text) {
  const std::vector<std::string_view> expected = linesOf(text);
  const std::size_t readable = readableLineCount(expected);
  require(outcome.lines.size() == readable, "every line up to a line too long is read");
  for (std::size_t k = 0; k < readable; ++k) {
    require(outcome.lines[k] == expected[k], "a line is the bytes between its line ends");
  }
  if (readable < expected.size()) {
    require(outcome.errorNumber == failure::error_number::kStringTooLong &&
                outcome.programPosition == position::kReadLine,
            "a line over 32,750 bytes stops the reading with 15");
  } else {
    require(outcome.errorNumber == 0, "a log of readable lines is read without a failure");
  }
}

}  // namespace
}  // namespace parmoden::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parmoden::fuzz;
  const std::string bytes = bytesOf(data, size);
  const std::string_view text = textBeforeEndMarker(bytes);
  for (std::size_t blockSize : kBlockSizes) {
    checkAgainstText(readWholeLog(bytes, false, blockSize), text);
    checkAgainstText(readWholeLog(bytes, true, blockSize), text);
  }
  return 0;
}
