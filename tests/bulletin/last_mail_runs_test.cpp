// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// The header found from the front and the last runs back from the end, in pieces of every length,
// against the whole bulletin read line by line from the front as the trim once read it.

#include "bulletin/last_mail_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "failure/run_error.h"
#include "memory_file_system.h"

namespace parmoden::bulletin {
namespace {

using testing::CallKind;
using testing::MemoryFileSystem;

const std::string kSeparator = "@X07@X09" + std::string(75, '*') + "\r\n";

std::string run(int number) {
  return kSeparator + "@X0EQuillex @X0BStarted at @X0F0" + std::to_string(number % 10) +
         ":00:00 @X0B on @X0F03-14-96@X0B.\r\n" + "@X0F    @X0ARun " + std::to_string(number) +
         "\r\n";
}

// What the bulletin keeps and how many runs go.
struct Kept {
  std::string bytes;
  std::size_t runsDropped;
  bool operator==(const Kept&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Kept& kept) {
  return out << kept.runsDropped << " dropped, keeping \"" << kept.bytes << "\"";
}

// The whole bulletin, line by line from the front, each line read whole.
namespace old_reading {

enum class LineKind { Separator, RunStart, Other };

bool colourCodeAt(std::string_view line, std::size_t at) {
  auto digit = [](char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F');
  };
  return line.size() - at >= 4 && line[at] == '@' && line[at + 1] == 'X' && digit(line[at + 2]) &&
         digit(line[at + 3]);
}

LineKind kindOf(std::string_view line) {
  constexpr std::string_view kShown = "Quillex Started at";
  std::size_t shown = 0;
  for (std::size_t at = 0; at < line.size();) {
    if (colourCodeAt(line, at)) {
      at += 4;
      continue;
    }
    char byte = line[at++];
    if (shown == 0 && byte == ' ') continue;
    if (shown == 0 && byte == '*') return LineKind::Separator;
    if (byte != kShown[shown]) return LineKind::Other;
    if (++shown == kShown.size()) return LineKind::RunStart;
  }
  return LineKind::Other;
}

Kept keptOf(const std::string& bulletin, std::size_t runsKept) {
  std::vector<std::size_t> runStarts;
  constexpr std::size_t kNone = std::string::npos;
  std::size_t separatorsFrom = kNone;
  for (std::size_t start = 0; start < bulletin.size();) {
    std::size_t end = std::min(bulletin.find('\n', start), bulletin.size() - 1) + 1;
    switch (kindOf(std::string_view(bulletin).substr(start, end - start))) {
      case LineKind::Separator:
        if (separatorsFrom == kNone) separatorsFrom = start;
        start = end;
        continue;
      case LineKind::RunStart:
        runStarts.push_back(separatorsFrom == kNone ? start : separatorsFrom);
        break;
      case LineKind::Other:
        break;
    }
    separatorsFrom = kNone;
    start = end;
  }
  if (runStarts.size() <= runsKept) return {bulletin, 0};
  return {bulletin.substr(0, runStarts.front()) +
              bulletin.substr(runStarts[runStarts.size() - runsKept]),
          runStarts.size() - runsKept};
}

}  // namespace old_reading

struct Found {
  Kept kept;
  KeptParts parts;
  std::size_t reads;
};

Found findIn(const std::string& bulletin, std::size_t runsKept, std::size_t pieceLength,
             DroppedRuns dropped) {
  MemoryFileSystem files;
  files.files["bulletin.bbs"] = bulletin;
  platform::Handle handle = files.openForReading("bulletin.bbs").value;
  io::FilePieces pieces(files, handle, pieceLength);
  const KeptParts parts = findKeptParts(pieces, runsKept, dropped);
  Kept kept{bulletin.substr(0, parts.headerEnd) + bulletin.substr(parts.keptFrom),
            parts.runsDropped.value_or(0)};
  return {kept, parts, files.callsOf(CallKind::Read)};
}

// Both readings, the counting one and the one that stops at the oldest run kept, give what the old
// reading gave.
void expectAsTheOldReading(const std::string& bulletin, std::size_t runsKept,
                           std::size_t pieceLength) {
  SCOPED_TRACE("keeping " + std::to_string(runsKept) + " in pieces of " +
               std::to_string(pieceLength) + " of \"" + bulletin + "\"");
  const Kept expected = old_reading::keptOf(bulletin, runsKept);
  const Found counted = findIn(bulletin, runsKept, pieceLength, DroppedRuns::Counted);
  EXPECT_EQ(counted.kept, expected);
  EXPECT_TRUE(counted.parts.runsDropped.has_value());
  const Found stopped = findIn(bulletin, runsKept, pieceLength, DroppedRuns::Found);
  EXPECT_EQ(stopped.kept.bytes, expected.bytes);
  EXPECT_EQ(stopped.parts.dropsAny(), expected.runsDropped > 0);
  EXPECT_FALSE(stopped.parts.runsDropped.has_value());
}

const std::vector<std::size_t> kPieceLengths = {1, 2, 3, 4, 5, 7, 8, 13, 64, 65536};

// Lines, codes and line ends cut across the pieces read, at every place.
TEST(LastMailRuns, PiecesOfAnyLengthFindWhatTheOldReadingFound) {
  const std::string header = "Header\r\n@X0";
  const std::string cutStart = "@X0EQuil";
  const std::vector<std::string> bulletins = {
      header + "F...\r\n" + run(1) + run(2) + run(3) + "tail without a line end",
      run(1) + run(2) + cutStart + run(3) + "  @X0E  Quillex Started at 9\n" + run(4),
      "no runs at all\r\n" + kSeparator + kSeparator,
      kSeparator + "Quillex Started at\r\n" + kSeparator,
      "",
      "Quillex Started at",
      "Quillex Started at 1\rQuillex Started at 2\r*\rQuillex Started at 3\r",
      run(1) + "@X0eQuillex Started at\r\n@X0Quillex Started at\r\n@XQuillex Started at\n" +
          "@x07Quillex Started at\r\n@Y0F*\r\n" + run(2),
      run(1) + std::string(300, ' ') + "@X07@X01" + std::string(200, ' ') + "*\r\n" + "@X01" +
          std::string(70, ' ') + "Quillex Started at\r\n" + run(2),
      run(1) + run(2) + "@X07*",
      run(1) + run(2) + "@X0",
  };
  for (const std::string& bulletin : bulletins) {
    for (std::size_t runsKept : {1u, 2u, 3u, 5u}) {
      for (std::size_t piece : kPieceLengths) expectAsTheOldReading(bulletin, runsKept, piece);
    }
  }
  EXPECT_EQ(findIn(bulletins[0], 1, 1, DroppedRuns::Counted).kept,
            (Kept{header + "F...\r\n" + run(3) + "tail without a line end", 2}));
  EXPECT_EQ(findIn(bulletins[1], 2, 1, DroppedRuns::Counted).kept,
            (Kept{"  @X0E  Quillex Started at 9\n" + run(4), 3}));
  EXPECT_EQ(findIn(bulletins[2], 1, 1, DroppedRuns::Counted).kept, (Kept{bulletins[2], 0}));
  EXPECT_EQ(findIn(bulletins[6], 1, 1, DroppedRuns::Counted).kept, (Kept{bulletins[6], 0}));
}

// Random bulletins of the pieces that tell a line's kind, each read in pieces of every length
// from 1 to 12, so that a piece's end falls at every byte of them.
TEST(LastMailRuns, RandomBulletinsCutAtEveryPlaceFindWhatTheOldReadingFound) {
  const std::vector<std::string> fragments = {kSeparator,
                                              "@X07*\n",
                                              "*\r",
                                              "@X02Quillex @X03Started at 1\r\n",
                                              "Quillex Started at\n",
                                              "  Quillex Started at\r",
                                              "Quillex Started a\r\n",
                                              "@X0eQuillex Started at\r\n",
                                              "row\r\n",
                                              "\r\n",
                                              "\n",
                                              "\r",
                                              "@",
                                              "@X",
                                              "@X0",
                                              "@X0F",
                                              "@XG1",
                                              "@x07",
                                              "@Y0F",
                                              " ",
                                              "*",
                                              "Quillex",
                                              " Started at",
                                              "\x1a",
                                              "x"};
  std::mt19937 random(28);
  for (int trial = 0; trial < 300; ++trial) {
    std::string bulletin;
    std::size_t fragmentCount = std::uniform_int_distribution<std::size_t>(0, 90)(random);
    for (std::size_t i = 0; i < fragmentCount; ++i) {
      bulletin +=
          fragments[std::uniform_int_distribution<std::size_t>(0, fragments.size() - 1)(random)];
    }
    std::size_t runsKept = std::uniform_int_distribution<std::size_t>(1, 4)(random);
    for (std::size_t piece = 1; piece <= 12; ++piece)
      expectAsTheOldReading(bulletin, runsKept, piece);
  }
}

// Unless the dropped runs are counted, the reading stops at the oldest run kept: a bulletin that
// grew for years is read as far as one of a week.
TEST(LastMailRuns, OnlyTheHeaderAndTheRunsKeptAreRead) {
  const std::string header = "Header\r\n";
  std::string kept;
  std::string bulletin = header;
  for (int number = 0; number < 3000; ++number) {
    bulletin += run(number);
    if (number >= 2997) kept += run(number);
  }
  constexpr std::size_t kPiece = 64;
  const Found found = findIn(bulletin, 3, kPiece, DroppedRuns::Found);
  EXPECT_EQ(found.kept, (Kept{header + kept, 0}));
  EXPECT_TRUE(found.parts.dropsAny());
  // The pieces that hold them, each read once, and the piece of each end.
  EXPECT_LE(found.reads, (header.size() + kept.size()) / kPiece + 4);

  const Found counted = findIn(bulletin, 3, kPiece, DroppedRuns::Counted);
  EXPECT_EQ(counted.kept, (Kept{header + kept, 2997}));
  EXPECT_LE(counted.reads, bulletin.size() / kPiece + 4);
}

// A bulletin that another program cuts without the lock while the trim reads it is not taken
// for a shorter one.
TEST(LastMailRuns, ABulletinCutWhileItIsReadIsNothingLeftToRead) {
  MemoryFileSystem files;
  files.files["bulletin.bbs"] = run(1) + run(2) + run(3);
  platform::Handle handle = files.openForReading("bulletin.bbs").value;
  io::FilePieces pieces(files, handle, 16);
  files.files["bulletin.bbs"].resize(40);
  try {
    findKeptParts(pieces, 1, DroppedRuns::Found);
    ADD_FAILURE() << "the cut bulletin was read";
  } catch (const failure::RunError& error) {
    EXPECT_EQ(error.errorNumber(), failure::error_number::kNothingLeftToRead);
  }
}

}  // namespace
}  // namespace parmoden::bulletin
