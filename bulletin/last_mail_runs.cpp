// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "bulletin/last_mail_runs.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "bulletin/line_translator.h"
#include "display_code/colour_code.h"

namespace parmoden::bulletin {
namespace {

constexpr char kSeparatorByte = '*';
constexpr char kLineEnd = '\n';
using display_code::CodeReading;
using display_code::kCodeLength;
using display_code::kCodeStart;

enum class LineKind { Separator, RunStart, Other };

// Reads a line as a display shows it, past its colour codes and its leading spaces, only as far as
// it takes to tell its kind, from its start on in pieces of any size. A line end always tells it.
class LineKindReader {
 public:
  // True once the kind is known.
  bool feed(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      // A code the piece holds whole is passed at once, as most are.
      if (codeBytes_ == 0 && bytes[at] == kCodeStart && bytes.size() - at >= kCodeLength) {
        if (display_code::readCode(bytes.substr(at)).kind == CodeReading::Kind::Text)
          return told(LineKind::Other);
        at += kCodeLength;
        continue;
      }
      if (takeByte(bytes[at++])) return true;
    }
    return false;
  }
  // A line that ends before it tells its kind is an other line.
  LineKind kind() const { return kind_; }

 private:
  bool takeByte(char byte) {
    if (codeBytes_ > 0) return takeCodeByte(byte);
    if (byte == kCodeStart) {
      codeBytes_ = 1;
      return false;
    }
    if (shown_ == 0 && byte == ' ') return false;
    if (shown_ == 0 && byte == kSeparatorByte) return told(LineKind::Separator);
    if (byte != kRunStartShown[shown_]) return told(LineKind::Other);
    return ++shown_ == kRunStartShown.size() && told(LineKind::RunStart);
  }

  // An "@" that begins no code is shown, and no separator or start line shows one there.
  bool takeCodeByte(char byte) {
    if (!display_code::fitsACodeAt(codeBytes_, byte)) return told(LineKind::Other);
    if (++codeBytes_ == kCodeLength) codeBytes_ = 0;
    return false;
  }

  bool told(LineKind kind) {
    kind_ = kind;
    return true;
  }

  std::size_t shown_ = 0;
  std::size_t codeBytes_ = 0;  // of a colour code begun
  LineKind kind_ = LineKind::Other;
};

static_assert(kRunStartShown.find(kCodeStart) == std::string_view::npos);

LineKind kindOfLineAt(io::FilePieces& bulletin, std::uint64_t start) {
  LineKindReader reader;
  for (std::uint64_t at = start; at < bulletin.size();) {
    std::string_view bytes = bulletin.from(at);
    if (reader.feed(bytes)) break;
    at += bytes.size();
  }
  return reader.kind();
}

std::uint64_t nextLineStart(io::FilePieces& bulletin, std::uint64_t start) {
  for (std::uint64_t at = start; at < bulletin.size();) {
    std::string_view bytes = bulletin.from(at);
    std::size_t lineEnd = bytes.find(kLineEnd);
    if (lineEnd != std::string_view::npos) return at + lineEnd + 1;
    at += bytes.size();
  }
  return bulletin.size();
}

// Eight bytes at a time from the end: the walk back through the runs kept looks at every byte of
// them, and a search one byte at a time took most of its instructions.
std::size_t lastLineEnd(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  constexpr std::uint64_t kLineEnds = kOnes * static_cast<unsigned char>(kLineEnd);
  std::size_t end = bytes.size();
  for (; end >= sizeof(std::uint64_t); end -= sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + end - sizeof word, sizeof word);
    std::uint64_t differences = word ^ kLineEnds;
    // Not zero exactly when one of the bytes is a line end.
    if (((differences - kOnes) & ~differences & kHighBits) != 0) break;
  }
  return bytes.substr(0, end).rfind(kLineEnd);
}

// The start of the line that ends at the offset, above 0.
std::uint64_t lineStartBefore(io::FilePieces& bulletin, std::uint64_t end) {
  for (std::uint64_t at = end - 1; at > 0;) {
    std::string_view bytes = bulletin.before(at);
    std::size_t lineEnd = lastLineEnd(bytes);
    if (lineEnd != std::string_view::npos) return at - bytes.size() + lineEnd + 1;
    at -= bytes.size();
  }
  return 0;
}

// The separator lines right before the first start line, or that line; none without one.
std::optional<std::uint64_t> firstRunStart(io::FilePieces& bulletin) {
  std::optional<std::uint64_t> separatorsFrom;
  for (std::uint64_t line = 0; line < bulletin.size(); line = nextLineStart(bulletin, line)) {
    switch (kindOfLineAt(bulletin, line)) {
      case LineKind::Separator:
        if (!separatorsFrom) separatorsFrom = line;
        break;
      case LineKind::RunStart:
        return separatorsFrom.value_or(line);
      case LineKind::Other:
        separatorsFrom.reset();
        break;
    }
  }
  return std::nullopt;
}

// Walks the lines back from the end to the first run: a start line's run takes in the separator
// lines right before it, and is found once the line before them is read.
class RunsBackward {
 public:
  RunsBackward(io::FilePieces& bulletin, std::uint64_t firstRun)
      : bulletin_(bulletin), firstRun_(firstRun), lineEnd_(bulletin.size()) {}

  std::optional<std::uint64_t> previousRunStart() {
    while (lineEnd_ > firstRun_) {
      std::uint64_t line = lineStartBefore(bulletin_, lineEnd_);
      lineEnd_ = line;
      LineKind kind = kindOfLineAt(bulletin_, line);
      if (runFrom_ && kind == LineKind::Separator) {
        runFrom_ = line;
        continue;
      }
      std::optional<std::uint64_t> found = runFrom_;
      runFrom_.reset();
      if (kind == LineKind::RunStart) runFrom_ = line;
      if (found) return found;
    }
    std::optional<std::uint64_t> first = runFrom_;
    runFrom_.reset();
    return first;
  }

 private:
  io::FilePieces& bulletin_;
  std::uint64_t firstRun_;
  std::uint64_t lineEnd_;  // the start of the last line read
  std::optional<std::uint64_t> runFrom_;
};

// Each run before the oldest one kept has one start line, after its separators.
std::size_t startLinesBetween(io::FilePieces& bulletin, std::uint64_t from, std::uint64_t end) {
  std::size_t starts = 0;
  for (std::uint64_t line = from; line < end; line = nextLineStart(bulletin, line)) {
    if (kindOfLineAt(bulletin, line) == LineKind::RunStart) ++starts;
  }
  return starts;
}

}  // namespace

KeptParts findKeptParts(io::FilePieces& bulletin, std::size_t runsKept, DroppedRuns dropped) {
  KeptParts parts;
  parts.end = bulletin.size();
  parts.headerEnd = firstRunStart(bulletin).value_or(parts.end);
  parts.keptFrom = parts.headerEnd;
  RunsBackward runs(bulletin, parts.headerEnd);
  for (std::size_t found = 0; found < std::max<std::size_t>(runsKept, 1); ++found) {
    std::optional<std::uint64_t> start = runs.previousRunStart();
    if (!start) break;
    parts.keptFrom = *start;
    ++parts.runsKept;
  }
  // Counted forward, where the standard search finds each line end faster than the walk back.
  if (dropped == DroppedRuns::Counted)
    parts.runsDropped = startLinesBetween(bulletin, parts.headerEnd, parts.keptFrom);
  return parts;
}

}  // namespace parmoden::bulletin
