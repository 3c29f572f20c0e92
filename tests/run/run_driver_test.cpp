#include "run/run_driver.h"

#include <gtest/gtest.h>

#include "memory_file_system.h"
#include "run_fixture.h"

namespace parmoden::run {
namespace {

using testing::configFileText;
using testing::MemoryFileSystem;
using testing::RecordingConsole;

struct RunOutcome {
  int exitStatus;
  std::vector<std::string> reports;
  int clears;
};

RunOutcome runOn(MemoryFileSystem& files) {
  RecordingConsole console;
  int status = runProgram(files, console);
  return RunOutcome{status, console.reports, console.clears};
}

TEST(RunDriver, OpensInOrderTranslatesEveryLineAndClosesNewestFirst) {
  MemoryFileSystem files;
  files.files["PARMODEN.CFG"] = configFileText("toss.log", "bulletin.bbs");
  files.files["toss.log"] = "*\r\nNetmail\r\n";
  RunOutcome outcome = runOn(files);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_TRUE(outcome.reports.empty());
  EXPECT_EQ(outcome.clears, 1);
  EXPECT_EQ(files.openedPaths(),
            (std::vector<std::string>{"PARMODEN.CFG", "toss.log", "bulletin.bbs"}));
  EXPECT_EQ(files.openHandleCount(), 0u);
  std::vector<std::string> closed;
  for (const testing::Call& call : files.calls) {
    if (call.kind == testing::CallKind::Close) closed.push_back(call.file);
  }
  // The configuration as soon as it is read; at the end the newest first.
  EXPECT_EQ(closed, (std::vector<std::string>{"PARMODEN.CFG", "bulletin.bbs", "toss.log"}));
  const std::string& bulletin = files.files["bulletin.bbs"];
  EXPECT_EQ(bulletin.substr(0, 8), "@X07@X01");
  EXPECT_EQ(std::count(bulletin.begin(), bulletin.end(), '\n'), 2);
  // The configuration file is closed before the log is opened.
  auto firstClose = std::find_if(files.calls.begin(), files.calls.end(), [](const auto& call) {
    return call.kind == testing::CallKind::Close;
  });
  auto logOpen = std::find(files.calls.begin(), files.calls.end(),
                           testing::Call{testing::CallKind::OpenForReading, "toss.log", {}});
  EXPECT_LT(firstClose, logOpen);
}

TEST(RunDriver, EmptyLogCreatesAnEmptyBulletin) {
  for (std::string log : {"", "\x1aNetmail\r\n"}) {
    MemoryFileSystem files;
    files.files["PARMODEN.CFG"] = configFileText("toss.log", "bulletin.bbs");
    files.files["toss.log"] = log;
    EXPECT_EQ(runOn(files).exitStatus, 0);
    ASSERT_TRUE(files.files.contains("bulletin.bbs"));
    EXPECT_EQ(files.files["bulletin.bbs"], "");
  }
}

TEST(RunDriver, FailuresLeaveLaterFilesUntouched) {
  struct Case {
    const char* name;
    std::optional<std::string> config;
    std::optional<std::string> log;
    std::string report;
  };
  for (const Case& c : {
           Case{"noConfig", std::nullopt, "x\r\n", "Error 53 at pgm-ctr: 265"},
           Case{"fewValues", "toss.log\r\nbulletin.bbs\r\n", "x\r\n", "Error 62 at pgm-ctr: 309"},
           Case{"noLog", configFileText("toss.log", "bulletin.bbs"), std::nullopt,
                "Error 53 at pgm-ctr: 551"},
           Case{"emptyLogPath", configFileText("", "bulletin.bbs"), "x\r\n",
                "Error 64 at pgm-ctr: 551"},
       }) {
    MemoryFileSystem files;
    if (c.config) files.files["PARMODEN.CFG"] = *c.config;
    if (c.log) files.files["toss.log"] = *c.log;
    RunOutcome outcome = runOn(files);
    EXPECT_EQ(outcome.reports, std::vector<std::string>{c.report}) << c.name;
    EXPECT_EQ(outcome.clears, 1) << c.name;
    EXPECT_FALSE(files.files.contains("bulletin.bbs")) << c.name;
    EXPECT_EQ(files.openHandleCount(), 0u) << c.name;
  }
}

TEST(RunDriver, FailureInTheLoopKeepsWhatWasWrittenAndExitsWithTheNumber) {
  MemoryFileSystem files;
  files.files["PARMODEN.CFG"] = configFileText("toss.log", "bulletin.bbs");
  files.files["toss.log"] = "*\r\n" + std::string(32751, 'a') + "\r\n*\r\n";
  RunOutcome outcome = runOn(files);
  EXPECT_EQ(outcome.exitStatus, 15);
  EXPECT_EQ(outcome.reports, std::vector<std::string>{"Error 15 at pgm-ctr: 629"});
  EXPECT_EQ(files.files["bulletin.bbs"], "@X07@X01" + std::string(75, '*') + "\r\n");
  EXPECT_EQ(files.openHandleCount(), 0u);
}

// The steps give their positions; the readers and the writer below them have none.
TEST(RunDriver, EveryStepGivesItsPositionToWhatFailsInside) {
  struct Case {
    const char* name;
    std::string config;
    std::string log;
    std::string report;
  };
  for (const Case& c : {
           Case{"logDirectoryMissing", configFileText("nodir/toss.log", "b.bbs"), "x\r\n",
                "Error 76 at pgm-ctr: 551"},
           Case{"logIsAPrinter", configFileText("LPT1:", "b.bbs"), "x\r\n",
                "Error 54 at pgm-ctr: 551"},
           Case{"keyboardLog", configFileText("KYBD:", "b.bbs"), "x\r\n",
                "Error 54 at pgm-ctr: 582"},
           Case{"bulletinWildcard", configFileText("toss.log", "b*.bbs"), "x\r\n",
                "Error 64 at pgm-ctr: 575"},
           Case{"bulletinIsTheLog", configFileText("toss.log", "toss.log"), "x\r\n",
                "Error 70 at pgm-ctr: 575"},
           Case{"lineTooLongToWrite",
                configFileText("toss.log", "b.bbs",
                               {"1", "2", std::string(11000, '3'), "4", "5", "6", "7", "8", "9",
                                "A", "B", "C", "D"}),
                "Quillex Sta\r\n", "Error 15 at pgm-ctr: 1066"},
       }) {
    MemoryFileSystem files;
    files.files["PARMODEN.CFG"] = c.config;
    files.files["toss.log"] = c.log;
    RunOutcome outcome = runOn(files);
    EXPECT_EQ(outcome.reports, std::vector<std::string>{c.report}) << c.name;
    EXPECT_EQ(files.files["toss.log"], c.log) << c.name;
    EXPECT_EQ(files.openHandleCount(), 0u) << c.name;
  }
}

TEST(RunDriver, BulletinInMissingDirectoryFailsWith76AndTheLogIsClosed) {
  MemoryFileSystem files;
  files.files["PARMODEN.CFG"] = configFileText("toss.log", "nodir/bulletin.bbs");
  files.files["toss.log"] = "x\r\n";
  RunOutcome outcome = runOn(files);
  EXPECT_EQ(outcome.reports, std::vector<std::string>{"Error 76 at pgm-ctr: 575"});
  EXPECT_EQ(outcome.exitStatus, 76);
  EXPECT_EQ(files.openHandleCount(), 0u);
}

}  // namespace
}  // namespace parmoden::run
