// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// The built program started with standard input, output or error closed, as a scheduler or a
// daemon may start it: no file it opens takes one of their numbers, so the bulletin holds what it
// holds with all three open, and the report reaches no file.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "child_process.h"

namespace parmoden::testing {
namespace {

namespace fs = std::filesystem;

const std::string kOldBulletin = "Old news\r\n\x1a";  // with its end marker
const std::string kSeparator = "@X07@X09" + std::string(75, '*') + "\r\n";
const std::string kRow =
    "@X0F    @X0ANetmail                                   @X0F          @X0F          @X0F\r\n";
// One byte more than a log line may hold.
const std::string kTooLongLine = std::string(32751, 'x') + "\r\n";
constexpr unsigned kHangGuardSeconds = 60;

struct DescriptorCase {
  const char* name;
  friend void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }
  std::string configFile;
  std::string log;                         // toss.log
  std::optional<std::string> oldBulletin;  // bulletin.bbs before the run, absent when empty
  std::string report;                      // without its newline, empty for a normal run
  std::string bulletin;                    // bulletin.bbs afterwards
};

const DescriptorCase kCases[] = {
    {"normalRun", kExampleConfig, "*\r\nNetmail\r\n", kOldBulletin, "",
     "Old news\r\n" + kSeparator + kRow},
    // The configuration is still open when the report is written.
    {"failureBeforeTheBulletinIsOpened", "toss.log\r\nbulletin.bbs\r\n1\r\n2\r\n3\r\n4\r\n",
     "*\r\n", kOldBulletin, "Error 62 at pgm-ctr: 377", kOldBulletin},
    // The bulletin is open, nothing written yet: its end marker stays.
    {"failureAfterTheBulletinIsOpened", configNaming("KYBD:", "bulletin.bbs"), "*\r\n",
     kOldBulletin, "Error 54 at pgm-ctr: 582", kOldBulletin},
    {"failureAfterALineIsWritten", kExampleConfig, "*\r\n" + kTooLongLine, kOldBulletin,
     "Error 15 at pgm-ctr: 629", "Old news\r\n" + kSeparator},
    {"failureAfterTheBulletinIsCreated", kExampleConfig, "*\r\n" + kTooLongLine, std::nullopt,
     "Error 15 at pgm-ctr: 629", kSeparator},
};

// Every name in the directory, with the bytes of each file.
std::map<std::string, std::string> contentsOf(const fs::path& directory) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    contents[entry.path().filename().string()] = readFile(entry.path());
  }
  return contents;
}

// Bit k set: descriptor k is closed.
using ClosedSet = int;
constexpr ClosedSet kEveryClosedSet = 8;

std::vector<int> descriptorsIn(ClosedSet closed) {
  std::vector<int> descriptors;
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if ((closed & (1 << descriptor)) != 0) descriptors.push_back(descriptor);
  }
  return descriptors;
}

std::string nameOf(ClosedSet closed) {
  if (closed == 0) return "noneClosed";
  std::string name = "closed";
  for (int descriptor : descriptorsIn(closed)) name += std::to_string(descriptor);
  return name;
}

class ClosedDescriptors : public ::testing::TestWithParam<std::tuple<ClosedSet, DescriptorCase>> {};

TEST_P(ClosedDescriptors, LeaveTheBulletinAsTheRunWithAllOpenAndPutTheReportInNoFile) {
  const auto& [closed, run] = GetParam();
  TemporaryDirectory dir;
  writeFile(dir / "PARMODEN.CFG", run.configFile);
  writeFile(dir / "toss.log", run.log);
  if (run.oldBulletin) writeFile(dir / "bulletin.bbs", *run.oldBulletin);
  std::map<std::string, std::string> expected = contentsOf(dir.path());
  expected["bulletin.bbs"] = run.bulletin;
  ChildOptions options = inDirectory(dir.path(), kHangGuardSeconds);
  options.closedDescriptors = descriptorsIn(closed);

  ChildOutcome outcome = runChild(options);

  EXPECT_EQ(outcome.terminatingSignal, 0);
  EXPECT_EQ(outcome.exitStatus, run.report.empty() ? 0 : std::stoi(run.report.substr(6)));
  EXPECT_EQ(outcome.standardOutput, "");
  const bool errorClosed = (closed & (1 << 2)) != 0;
  EXPECT_EQ(outcome.standardError, run.report.empty() || errorClosed ? "" : run.report + "\n");
  // The configuration and the log unchanged, the bulletin as a run must leave it, no other file.
  EXPECT_EQ(contentsOf(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(EveryCombination, ClosedDescriptors,
                         ::testing::Combine(::testing::Range(0, kEveryClosedSet),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto& test) {
                           return nameOf(std::get<0>(test.param)) + "_" +
                                  std::get<1>(test.param).name;
                         });

}  // namespace
}  // namespace parmoden::testing
