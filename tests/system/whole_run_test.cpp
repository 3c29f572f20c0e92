// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "child_process.h"

namespace parmoden::testing {
namespace {

namespace fs = std::filesystem;

const std::string kLog = "Quillex Started at 21:05:33 on 03-14-96\r\nNetmail\r\n";
const std::string kBulletin =
    "@X0EQuillex @X0BStarted at @X0F21:05:33 @X0B on @X0F03-14-96@X0B.\r\n"
    "@X0F    @X0ANetmail                                   @X0F          @X0F          @X0F\r\n";

struct RunCase {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
  std::optional<std::string> configFile;  // PARMODEN.CFG, absent when empty
  std::string report;                     // on standard error, without its newline
  std::string bulletin;                   // bulletin.bbs afterwards; absent when empty
};

class WholeRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(WholeRuns, GiveTheirBulletinReportAndExitStatus) {
  TemporaryDirectory dir;
  fs::create_directory(dir / "adir");
  fs::create_symlink("toss.log", dir / "alias.log");
  writeFile(dir / "toss.log", kLog);
  if (GetParam().configFile) writeFile(dir / "PARMODEN.CFG", *GetParam().configFile);

  ChildOutcome outcome = runChild(inDirectory(dir.path()));

  EXPECT_EQ(outcome.standardOutput, "");
  if (GetParam().report.empty()) {
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_EQ(outcome.exitStatus, 0);
  } else {
    EXPECT_EQ(outcome.standardError, GetParam().report + "\n");
    EXPECT_EQ(outcome.exitStatus, std::stoi(GetParam().report.substr(6)));
  }
  if (GetParam().bulletin.empty()) {
    EXPECT_FALSE(fs::exists(dir / "bulletin.bbs"));
  } else {
    EXPECT_EQ(readFile(dir / "bulletin.bbs"), GetParam().bulletin);
  }
  EXPECT_EQ(readFile(dir / "toss.log"), kLog) << "the log is never changed";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, WholeRuns,
    ::testing::Values(RunCase{"normal", configNaming("toss.log", "bulletin.bbs"), "", kBulletin},
                      RunCase{"noConfig", std::nullopt, "Error 53 at pgm-ctr: 265", ""},
                      RunCase{"configWithLfLineEnds", "toss.log\nbulletin.bbs\n9\n",
                              "Error 62 at pgm-ctr: 292", ""},
                      RunCase{"fourteenValues",
                              "toss.log\r\nbulletin.bbs\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n"
                              "9\r\nA\r\nB\r\nC\r\n",
                              "Error 62 at pgm-ctr: 513", ""},
                      RunCase{"missingLog", configNaming("none.log", "bulletin.bbs"),
                              "Error 53 at pgm-ctr: 551", ""},
                      RunCase{"namesAreCaseSensitive", configNaming("TOSS.LOG", "bulletin.bbs"),
                              "Error 53 at pgm-ctr: 551", ""},
                      RunCase{"logInMissingDirectory",
                              configNaming("nodir/toss.log", "bulletin.bbs"),
                              "Error 76 at pgm-ctr: 551", ""},
                      RunCase{"logIsADirectory", configNaming("adir", "bulletin.bbs"),
                              "Error 75 at pgm-ctr: 551", ""},
                      RunCase{"logIsAReservedDevice", configNaming("lpt1:", "bulletin.bbs"),
                              "Error 54 at pgm-ctr: 551", ""},
                      RunCase{"bulletinInMissingDirectory",
                              configNaming("toss.log", "nodir/bulletin.bbs"),
                              "Error 76 at pgm-ctr: 575", ""},
                      RunCase{"bulletinIsTheLog", configNaming("toss.log", "toss.log"),
                              "Error 70 at pgm-ctr: 575", ""},
                      RunCase{"bulletinIsALinkToTheLog", configNaming("toss.log", "alias.log"),
                              "Error 70 at pgm-ctr: 575", ""},
                      RunCase{"bulletinIsADirectory", configNaming("toss.log", "adir"),
                              "Error 75 at pgm-ctr: 575", ""},
                      RunCase{"bulletinIsACharacterDevice", configNaming("toss.log", "/dev/null"),
                              "Error 54 at pgm-ctr: 575", ""},
                      RunCase{"wildcardInBulletinPath", configNaming("toss.log", "bull*.bbs"),
                              "Error 64 at pgm-ctr: 575", ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(WholeRun, ExampleDirectoryGivesTheExpectedBulletin) {
  TemporaryDirectory dir;
  for (const char* name : {"PARMODEN.CFG", "toss.log"}) {
    fs::copy_file(fs::path(PARMODEN_EXAMPLE_DIR) / name, dir / name);
  }
  ChildOutcome outcome = runChild(inDirectory(dir.path()));
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"),
            readFile(fs::path(PARMODEN_EXAMPLE_DIR) / "../tests/system/example-bulletin.bbs"));
}

TEST(WholeRun, SecondRunOverTheSameLogAppendsTheSameLinesAgain) {
  TemporaryDirectory dir;
  writeFile(dir / "PARMODEN.CFG", configNaming("toss.log", "bulletin.bbs"));
  writeFile(dir / "toss.log", kLog);
  writeFile(dir / "bulletin.bbs", "Old news\r\n\x1a");
  EXPECT_EQ(runChild(inDirectory(dir.path())).exitStatus, 0);
  EXPECT_EQ(runChild(inDirectory(dir.path())).exitStatus, 0);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), "Old news\r\n" + kBulletin + kBulletin);
}

// Cutting a long path short would open, or create, some other file than the one named.
TEST(WholeRun, PathsLongerThan255BytesAreUsedWhole) {
  TemporaryDirectory dir;
  fs::path deep = dir.path();
  std::string relative;
  for (int level = 0; level < 3; ++level) {
    std::string name(100, static_cast<char>('a' + level));
    deep /= name;
    relative += name + "/";
  }
  fs::create_directories(deep);
  writeFile(deep / "toss.log", kLog);
  writeFile(dir / "PARMODEN.CFG", configNaming(relative + "toss.log", relative + "bulletin.bbs"));
  ASSERT_GT(relative.size(), 255u);
  EXPECT_EQ(runChild(inDirectory(dir.path())).exitStatus, 0);
  EXPECT_EQ(readFile(deep / "bulletin.bbs"), kBulletin);
}

// By hand on a terminal a good run leaves only a cleared screen; --verbose says what it did.
TEST(VerboseRun, TellsOnStandardErrorWhatWentFromWhichLogIntoWhichBulletin) {
  TemporaryDirectory plain;
  TemporaryDirectory verbose;
  for (const TemporaryDirectory* dir : {&plain, &verbose}) {
    writeFile(*dir / "PARMODEN.CFG", configNaming("toss.log", "bulletin.bbs"));
    writeFile(*dir / "toss.log", kLog);
  }
  ChildOptions options = inDirectory(verbose.path());
  options.arguments = {"--verbose"};
  ChildOutcome told = runChild(options);
  ChildOutcome silent = runChild(inDirectory(plain.path()));

  EXPECT_EQ(told.exitStatus, 0);
  EXPECT_EQ(told.standardOutput, "");
  EXPECT_EQ(told.standardError,
            "parmoden: 2 lines (50 bytes) from toss.log appended to "
            "bulletin.bbs, which grew by " +
                std::to_string(kBulletin.size()) + " bytes\n");
  EXPECT_EQ(silent.standardError, "");
  EXPECT_EQ(readFile(verbose / "bulletin.bbs"), readFile(plain / "bulletin.bbs"));
}

// The README shows the line a run over the example gives.
TEST(VerboseRun, OverTheExampleTellsTheLineTheReadmeShows) {
  const fs::path example = PARMODEN_EXAMPLE_DIR;
  const std::string readme = readFile(example.parent_path() / "README.md");
  TemporaryDirectory dir;
  fs::copy(example, dir.path());
  ChildOptions options = inDirectory(dir.path());
  options.arguments = {"--verbose"};
  ChildOutcome told = runChild(options);
  ASSERT_EQ(told.exitStatus, 0);
  EXPECT_NE(readme.find("\n    " + told.standardError), std::string::npos) << told.standardError;
}

}  // namespace
}  // namespace parmoden::testing
