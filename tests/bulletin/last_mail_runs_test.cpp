// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "bulletin/last_mail_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parmoden::bulletin {
namespace {

const std::string kSeparator = "@X07@X09" + std::string(75, '*') + "\r\n";

std::string run(int number) {
  return kSeparator + "@X0EQuillex @X0BStarted at @X0F0" + std::to_string(number % 10) +
         ":00:00 @X0B on @X0F03-14-96@X0B.\r\n" + "@X0F    @X0ARun " + std::to_string(number) +
         "\r\n";
}

struct Kept {
  std::string header;
  std::string runs;
  std::size_t found;
  bool operator==(const Kept&) const = default;
};

Kept keptOf(const std::string& bulletin, std::size_t runsKept, std::size_t pieceLength) {
  LastMailRuns last(runsKept);
  for (std::size_t at = 0; at < bulletin.size(); at += pieceLength)
    last.feed(std::string_view(bulletin).substr(at, pieceLength));
  last.finish();
  return {std::string(last.header()), std::string(last.keptRuns()), last.runsFound()};
}

// Lines, codes and line ends cut across the pieces read, at every place.
TEST(LastMailRuns, PiecesOfAnySizeFindTheSameRuns) {
  const std::string header = "Header\r\n@X0";
  const std::string cutStart = "@X0EQuil";
  const std::vector<std::string> bulletins = {
      header + "F...\r\n" + run(1) + run(2) + run(3) + "tail without a line end",
      run(1) + run(2) + cutStart + run(3) + "  @X0E  Quillex Started at 9\n" + run(4),
      "no runs at all\r\n" + kSeparator + kSeparator,
      kSeparator + "Quillex Started at\r\n" + kSeparator,
  };
  for (const std::string& bulletin : bulletins) {
    for (std::size_t runsKept : {1u, 2u, 5u}) {
      const Kept whole = keptOf(bulletin, runsKept, bulletin.size() + 1);
      for (std::size_t piece : {1u, 2u, 3u, 4u, 7u, 64u}) {
        EXPECT_EQ(keptOf(bulletin, runsKept, piece), whole)
            << bulletin << " keeping " << runsKept << " in pieces of " << piece;
      }
    }
  }
  EXPECT_EQ(keptOf(bulletins[0], 1, 1),
            (Kept{header + "F...\r\n", run(3) + "tail without a line end", 3}));
  EXPECT_EQ(keptOf(bulletins[1], 2, 1), (Kept{"", "  @X0E  Quillex Started at 9\n" + run(4), 5}));
  EXPECT_EQ(keptOf(bulletins[2], 1, 1), (Kept{"", "", 0}));
}

// Only the runs that may still be kept are held, so a bulletin that grew for years is trimmed
// as well as one of a week.
TEST(LastMailRuns, ManyRunsFedOneByOneKeepTheLast) {
  std::string bulletin = "Header\r\n";
  std::string lastThree;
  for (int number = 0; number < 3000; ++number) {
    bulletin += run(number);
    if (number >= 2997) lastThree += run(number);
  }
  LastMailRuns last(3);
  for (char byte : bulletin) last.feed(std::string_view(&byte, 1));
  last.finish();
  EXPECT_EQ(last.runsFound(), 3000u);
  EXPECT_TRUE(last.dropsAny());
  EXPECT_EQ(last.header(), "Header\r\n");
  EXPECT_EQ(last.keptRuns(), lastThree);
}

}  // namespace
}  // namespace parmoden::bulletin
