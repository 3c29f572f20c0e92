// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// The numbers a sysop reads about (the meanings --check gives, the README's tables) must follow the
// numbers the program reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bulletin/bulletin_writer.h"
#include "check/configuration_check.h"
#include "check/error_meaning.h"
#include "failure/os_error_map.h"
#include "failure/program_positions.h"
#include "io/block_reader.h"
#include "io/bounded_text.h"
#include "platform/posix_file_system.h"
#include "run/command_line.h"

namespace parmoden::check {
namespace {

namespace position = failure::position;

std::string readme() {
  std::ifstream in(std::string(PARMODEN_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of the README from the heading row that starts with the given text to the table's end.
std::string tableAfter(const std::string& text, const std::string& heading) {
  std::size_t start = text.find(heading);
  if (start == std::string::npos) return "";
  std::size_t end = text.find("\n\n", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::set<int> everyReportableErrorNumber() {
  std::set<int> numbers = {
      failure::error_number::kOutOfMemory,   failure::error_number::kOutOfStringSpace,
      failure::error_number::kStringTooLong, failure::error_number::kDeviceNotFile,
      failure::error_number::kDiskFull,      failure::error_number::kNothingLeftToRead,
      failure::error_number::kBadFileName};
  for (int code = -1; code <= platform::os_error::kOtherError + 5; ++code) {
    numbers.insert(failure::mapOsError(code));
  }
  for (std::int8_t device = 0; device <= 20; ++device) {
    platform::OsOutcome outcome;
    outcome.deviceError = device;
    numbers.insert(failure::errorNumberOf(outcome));
  }
  return numbers;
}

bool mentionsNumber(const std::string& text, int number) {
  const std::string digits = std::to_string(number);
  for (std::size_t at = text.find(digits); at != std::string::npos;
       at = text.find(digits, at + 1)) {
    bool startsAlone = at == 0 || !std::isdigit(static_cast<unsigned char>(text[at - 1]));
    std::size_t after = at + digits.size();
    bool endsAlone = after == text.size() || !std::isdigit(static_cast<unsigned char>(text[after]));
    if (startsAlone && endsAlone) return true;
  }
  return false;
}

TEST(DocumentationDrift, EveryErrorNumberHasAMeaningAndARowInTheReadme) {
  const std::string errors = tableAfter(readme(), "| Exit status | Meaning |");
  ASSERT_FALSE(errors.empty());
  for (int number : everyReportableErrorNumber()) {
    EXPECT_NE(errorMeaning(number), "unknown error") << number;
    EXPECT_TRUE(mentionsNumber(errors, number)) << number << " is missing from the README";
  }
}

// A script tells warnings and a mistyped option from a failed run by these statuses alone.
TEST(DocumentationDrift, NoErrorNumberIsTheStatusOfWarningsOrOfTheUsage) {
  for (int number : everyReportableErrorNumber()) {
    EXPECT_NE(number, kWarningsExitStatus);
    EXPECT_NE(number, run::kUsageExitStatus);
  }
}

// A sysop reads from the top: what it does, install, configure, run, and what a failure means; what
// is for developers comes after all of it.
TEST(DocumentationDrift, TheReadmesSectionsAreInASysopsOrder) {
  std::vector<std::string> sections;
  std::istringstream lines(readme());
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("## ")) sections.push_back(line.substr(3));
  }
  const std::vector<std::string> sysopsOrder = {"Quick start (Debian 12 \"bookworm\" or later)",
                                                "What it does",
                                                "Install",
                                                "Configure",
                                                "Run",
                                                "Options",
                                                "The web page",
                                                "Troubleshooting by exit status",
                                                "Developing",
                                                "Licence"};
  EXPECT_EQ(sections, sysopsOrder);
}

TEST(DocumentationDrift, TheReadmeGivesTheLockWaitsBound) {
  const auto minutes =
      std::chrono::duration_cast<std::chrono::minutes>(platform::PosixFileSystem::kLockWait);
  EXPECT_NE(readme().find("bounded by **" + std::to_string(minutes.count()) + " minutes**"),
            std::string::npos);
}

// The bounds a sysop plans by: the longest line, how far back an old end marker is looked for,
// what the opening reads of PARMODEN.CFG.
TEST(DocumentationDrift, TheReadmeGivesTheRunsBounds) {
  // Line ends as spaces: the README's text is wrapped wherever it falls.
  std::string text = readme();
  std::replace(text.begin(), text.end(), '\n', ' ');
  const std::string thousands = std::to_string(io::kMaxStringLength % 1000 + 1000).substr(1);
  const std::string longest =
      "longer than " + std::to_string(io::kMaxStringLength / 1000) + "," + thousands + " bytes";
  EXPECT_NE(text.find(longest), std::string::npos) << longest;
  const std::string marker =
      "among its last " + std::to_string(bulletin::BulletinWriter::kMarkerSearchLength) + " bytes";
  EXPECT_NE(text.find(marker), std::string::npos) << marker;
  const std::string opening = "open `PARMODEN.CFG` and read its first " +
                              std::to_string(io::BlockReader::kBlockSize) + " bytes";
  EXPECT_NE(text.find(opening), std::string::npos) << opening;
}

TEST(DocumentationDrift, EveryStepPositionStandsInTheReadme) {
  const std::string positions = tableAfter(readme(), "| Position | Step |");
  ASSERT_FALSE(positions.empty());
  for (failure::ProgramPosition at : position::kAll) {
    bool betweenTheListedValues = at > position::configValue(2) &&
                                  at < position::configValue(position::kConfigValueCount - 1);
    if (betweenTheListedValues) continue;
    EXPECT_TRUE(mentionsNumber(positions, static_cast<int>(at))) << at;
  }
  std::string valueRule = std::to_string(position::kFirstConfigValue) + " + " +
                          std::to_string(position::kConfigValueStep) + " × (k − 1)";
  EXPECT_NE(positions.find(valueRule), std::string::npos) << valueRule;
}

}  // namespace
}  // namespace parmoden::check
