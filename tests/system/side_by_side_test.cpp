// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// Runs that share one bulletin and run at the same time, as two mail networks' event scripts do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"

namespace parmoden::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 32;

// A log of its own for each run, so that every run's lines can be told from the others'; long
// enough that the runs overlap.
std::string logOfRun(int run) {
  std::string log = "Quillex Started at 21:05:" + std::to_string(10 + run) + " on 03-14-96\r\n";
  for (int row = 0; row < 400; ++row) {
    log += "Conference " + std::to_string(run) + "-" + std::to_string(row) +
           "                          12         4         0\r\n";
  }
  return log + "Quillex Ended at 21:19:02 on 03-14-96\r\n";
}

fs::path runDirectory(const TemporaryDirectory& dir, int run) {
  return dir / ("run" + std::to_string(run));
}

void prepareRun(const fs::path& directory, int run, const fs::path& bulletin) {
  fs::create_directory(directory);
  writeFile(directory / "toss.log", logOfRun(run));
  writeFile(directory / "PARMODEN.CFG", configNaming("toss.log", bulletin.string()));
}

// What one run alone appends to an empty bulletin.
std::string bulletinOfRunAlone(int run) {
  TemporaryDirectory alone;
  prepareRun(alone / "run", run, alone / "b.bbs");
  EXPECT_EQ(runChild(inDirectory(alone / "run")).exitStatus, 0);
  return readFile(alone / "b.bbs");
}

// Takes each run's bytes off the front of the bulletin, in whatever order the runs got the file.
bool isEveryRunWhole(std::string_view bulletin, std::vector<std::string> pieces) {
  while (!pieces.empty()) {
    auto next = std::find_if(pieces.begin(), pieces.end(),
                             [&](const std::string& piece) { return bulletin.starts_with(piece); });
    if (next == pieces.end()) return false;
    bulletin.remove_prefix(next->size());
    pieces.erase(next);
  }
  return bulletin.empty();
}

TEST(SideBySide, RunsStartedAtOnceOnOneBulletinEachAppendAllTheirLines) {
  TemporaryDirectory dir;
  const fs::path bulletin = dir / "bulletin.bbs";
  std::vector<std::string> expected;
  std::string script;
  for (int run = 0; run < kRuns; ++run) {
    prepareRun(runDirectory(dir, run), run, bulletin);
    expected.push_back(bulletinOfRunAlone(run));
    script += "(cd '" + runDirectory(dir, run).string() + "' && \"$0\"; echo $? > status) & ";
  }
  script += "wait";

  ChildOptions options = inDirectory(dir.path());
  options.arguments = {"-c", script, PARMODEN_BINARY};  // the program is the script's $0
  ChildOutcome all = runChild(options, "/bin/sh");
  ASSERT_EQ(all.exitStatus, 0) << all.standardError;

  for (int run = 0; run < kRuns; ++run) {
    EXPECT_EQ(readFile(runDirectory(dir, run) / "status"), "0\n") << "run " << run;
  }
  const std::string result = readFile(bulletin);
  std::size_t total = 0;
  for (const std::string& piece : expected) total += piece.size();
  EXPECT_EQ(result.size(), total);
  EXPECT_TRUE(isEveryRunWhole(result, expected));
}

}  // namespace
}  // namespace parmoden::testing
