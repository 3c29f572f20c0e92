// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// Any bytes as the log, translated into a bulletin in memory under a few sets of colours: one
// bulletin line per log line while no colour value is longer than three bytes, no line over
// 32,750 bytes, and nothing from behind the first Ctrl-Z; under --exactly-once, which reads and
// writes in bulk, the same bytes or the same failure.
#include <array>
#include <optional>

#include "config/bulletin_config.h"
#include "failure/program_positions.h"
#include "failure/run_error.h"
#include "fuzz_support.h"
#include "run/run_driver.h"

namespace parmoden::fuzz {
namespace {

namespace position = failure::position;
constexpr const char* kLogPath = "toss.log";
constexpr const char* kBulletinPath = "bulletin.bbs";
constexpr std::string_view kColourCode = "@X0";
constexpr std::size_t kLongestShortColour = 3;

struct ColourSet {
  std::array<const char*, 13> colours;
};

// Colour values are written as read; the longer ones push full row fields past the next stop.
constexpr std::array<ColourSet, 4> kColourSets = {{
    {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D"}},
    {{"", "", "", "", "", "", "", "", "", "", "", "", ""}},
    {{"1F@", "E ,", "B\"B", "\x1a", "F\t", "\n", "@X0", "  7", "9", "a", "1F", "0F0", "*"}},
    {{"@X0F7", "EEEE", "BBBBB", "F    ", "long colour", "6666", "77777", "8888", "99999", "AAAA",
      "BBBB", "CCCCCC", "DDDD"}},
}};

bool allColoursShort(const ColourSet& set) {
  for (const char* colour : set.colours) {
    if (std::string_view(colour).size() > kLongestShortColour) return false;
  }
  return true;
}

config::BulletinConfig configWith(const ColourSet& set) {
  config::BulletinConfig config;
  config.logPath = kLogPath;
  config.bulletinPath = kBulletinPath;
  for (std::size_t k = 0; k < set.colours.size(); ++k) {
    config.*config::kConfigFields[k + 2].member = set.colours[k];
  }
  return config;
}

struct Translated {
  std::string bulletin;
  std::optional<failure::RunError> failure;
};

Translated translate(const std::string& logBytes, const config::BulletinConfig& config,
                     run::RunOptions options = {}) {
  MemoryFileSystem files;
  files.recordsCalls = false;
  files.files[kLogPath] = logBytes;
  MemoryTerminal terminal(files);
  RecordingTerminationGuard termination;
  Translated translated;
  {
    run::RunSteps steps(files, terminal, termination, options);
    try {
      steps.openLog(config.logPath);
      steps.openBulletin(config.bulletinPath);
      steps.translateLog(config);
    } catch (const failure::RunError& error) {
      translated.failure = error;
    }
    steps.endRun();
  }
  translated.bulletin = files.files[kBulletinPath];
  return translated;
}

std::vector<std::string_view> bulletinLines(std::string_view bulletin) {
  std::vector<std::string_view> lines;
  for (std::size_t end = bulletin.find("\r\n"); end != std::string_view::npos;
       end = bulletin.find("\r\n")) {
    lines.push_back(bulletin.substr(0, end));
    bulletin.remove_prefix(end + 2);
  }
  require(bulletin.empty(), "the bulletin ends with a whole line");
  return lines;
}

// A byte that the text before the Ctrl-Z lacks; templates and colours are plain ASCII, so a high
// byte is absent from them too.
std::optional<char> markerAbsentFrom(std::string_view text) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (text.find(static_cast<char>(byte)) == std::string_view::npos)
      return static_cast<char>(byte);
  }
  return std::nullopt;
}

// Keeps the log's shape behind its first Ctrl-Z, but every byte there except a CR becomes the
// marker, so any of them reaching the bulletin shows.
std::string withMarkedTail(const std::string& logBytes, std::size_t textLength, char marker) {
  std::string marked = logBytes;
  for (std::size_t k = textLength + 1; k < marked.size(); ++k) {
    if (marked[k] != kCarriageReturn) marked[k] = marker;
  }
  return marked;
}

void checkBulletin(const Translated& translated, const ColourSet& set,
                   const std::vector<std::string_view>& logLines, std::optional<char> marker) {
  const std::size_t readable = readableLineCount(logLines);
  if (readable < logLines.size()) {
    require(translated.failure &&
                translated.failure->errorNumber() == failure::error_number::kStringTooLong &&
                translated.failure->programPosition() == position::kReadLine,
            "a log line over 32,750 bytes stops the run with 15 at its read");
  } else {
    require(!translated.failure, "a log of readable lines is translated without a failure");
  }
  const std::vector<std::string_view> lines = bulletinLines(translated.bulletin);
  for (std::string_view line : lines) {
    require(line.size() <= kMaxStringLength, "a bulletin line holds at most 32,750 bytes");
  }
  if (marker) {
    require(translated.bulletin.find(*marker) == std::string::npos,
            "nothing behind the first Ctrl-Z reaches the bulletin");
  }
  if (!allColoursShort(set)) return;
  require(lines.size() == readable, "each log line gives one bulletin line");
  for (std::string_view line : lines) {
    require(line.starts_with(kColourCode), "every bulletin line opens with a colour code");
  }
}

}  // namespace
}  // namespace parmoden::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parmoden::fuzz;
  std::string log = bytesOf(data, size);
  const std::size_t textLength = textBeforeEndMarker(log).size();
  std::optional<char> marker;
  if (textLength < log.size()) {
    marker = markerAbsentFrom(textBeforeEndMarker(log));
    if (marker) log = withMarkedTail(log, textLength, *marker);
  }
  const std::vector<std::string_view> logLines = linesOf(textBeforeEndMarker(log));
  for (const ColourSet& set : kColourSets) {
    const Translated plain = translate(log, configWith(set));
    checkBulletin(plain, set, logLines, marker);
    const Translated bulk = translate(log, configWith(set), {.exactlyOnce = true});
    require(bulk.failure.has_value() == plain.failure.has_value() &&
                (!plain.failure ||
                 (bulk.failure->errorNumber() == plain.failure->errorNumber() &&
                  bulk.failure->programPosition() == plain.failure->programPosition())),
            "in bulk a run fails as item by item");
    // A failed run in bulk is put back whole, so only a good one's bytes are compared.
    require(plain.failure || bulk.bulletin == plain.bulletin,
            "in bulk a run writes the bytes it writes item by item");
  }
  return 0;
}
