// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// Makes every platform call of a complete run fail in turn, in every way a call can fail, and
// checks the report, the bulletin and the closing of the files after each.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure/run_error.h"
#include "io/open_file_list.h"
#include "memory_file_system.h"
#include "run/run_driver.h"
#include "run_fixture.h"

namespace parmoden::testing {
namespace {

using failure::ProgramPosition;
using Fault = MemoryFileSystem::Fault;

constexpr std::size_t kBlockSize = 128;

// Leading spaces are skipped, so each value can be padded to fill one block of its own; the block
// of value k (k >= 2) is then read during the step of value k, and the first during the open.
std::string blockFillingLine(const std::string& value) {
  return std::string(kBlockSize - value.size() - 2, ' ') + value + "\r\n";
}

std::string blockFillingConfig() {
  std::string text = blockFillingLine("toss.log") + blockFillingLine("bulletin.bbs");
  for (const std::string& colour : kSampleColours) text += blockFillingLine(colour);
  return text;
}

struct LogLine {
  std::string text;                     // without its CR LF
  std::vector<ProgramPosition> writes;  // the position of each bulletin write it makes
};

const std::vector<ProgramPosition> kFullRowWrites = {1673, 1680, 1715, 1722, 1757,
                                                     1764, 1799, 1806, 1841, 1845};
// The pad behind the name "Netmail" is 35 spaces: three writes of 16, 16 and 3.
const std::vector<ProgramPosition> kShortRowWrites = {1673, 1680, 1715, 1722, 1722, 1722,
                                                      1757, 1764, 1799, 1806, 1841, 1845};

// Every line kind. The log's 128-byte blocks end behind a line (offset 128), inside a row (256)
// and between a CR and its LF (384).
const std::vector<LogLine> kLogLines = {
    {"Quillex Started at 21:05:33 on 03-14-96", {1066, 1070}},
    {std::string(65, '*'), {754, 758}},
    {"Toss/Scan Summary:", {1401, 1405}},
    {"Conference                                Imported  Exported  Dupes", {1541, 1545}},
    {"Local Sysop Chat                                12         4         0", kFullRowWrites},
    {"Netmail", kShortRowWrites},
    {"Quillex Ended at 21:19:02 on 03-14-96", {1330, 1334}},
    {std::string(66, '*'), {754, 758}},
};

std::string logText() {
  std::string text;
  for (const LogLine& line : kLogLines) text += line.text + "\r\n";
  return text;
}

const std::string kConfig = blockFillingConfig();
const std::string kLog = logText();
const std::string kOldBulletin =
    "Old news\r\n\x1a"
    "old tail";
constexpr std::size_t kOldMarkerOffset = 10;

// The closes of endRun at the end of a normal run: a failure there is never reported.
constexpr ProgramPosition kFinalClose = 0;

struct Step {
  std::string call;  // as MemoryFileSystem names it, "write" for any write
  ProgramPosition position;
};

bool blockEndsInside(std::size_t start, std::size_t end) {
  return (end - 1) / kBlockSize > start / kBlockSize;
}

// The platform calls of the reference run and the step each belongs to, from the layout of the
// three files alone.
std::vector<Step> expectedSteps() {
  std::vector<Step> steps;
  auto add = [&steps](std::initializer_list<const char*> calls, ProgramPosition position) {
    for (const char* call : calls) steps.push_back(Step{call, position});
  };
  add({"open PARMODEN.CFG", "describe", "seek", "read"}, 265);
  for (ProgramPosition k = 2; k <= 15; ++k) add({"seek", "read"}, 275 + 17 * (k - 1));
  add({"close"}, 527);
  add({"open toss.log", "describe", "seek", "read"}, 551);
  add({"openForUpdate bulletin.bbs", "describe", "lock", "pathNamesFile bulletin.bbs", "seek",
       "seek"},
      575);
  for (std::size_t offset = 0; offset <= kOldMarkerOffset; ++offset) add({"read"}, 575);
  add({"seek"}, 575);
  std::size_t start = 0;
  bool appendsAtTheEnd = false;
  for (const LogLine& line : kLogLines) {
    std::size_t end = start + line.text.size() + 2;
    if (start > 0 && start % kBlockSize == 0) add({"seek", "read"}, 582);
    if (blockEndsInside(start, end)) add({"seek", "read"}, 629);
    for (ProgramPosition position : line.writes) {
      add({"write"}, position);
      // The first item is longer than the old bytes behind the marker, so it writes over them all.
      if (!appendsAtTheEnd) add({"append"}, position);
      appendsAtTheEnd = true;
    }
    start = end;
  }
  add({"seek", "read"}, 582);
  add({"close", "close"}, kFinalClose);
  return steps;
}

std::string callName(const Call& call) {
  return nameOf(call.kind) + (call.path.empty() ? "" : " " + call.path);
}

void placeFiles(MemoryFileSystem& files) {
  files.files["PARMODEN.CFG"] = kConfig;
  files.files["toss.log"] = kLog;
  files.files["bulletin.bbs"] = kOldBulletin;
}

struct Outcome {
  int exitStatus = -1;
  RecordingConsole console;
};

Outcome runOn(MemoryFileSystem& files) {
  Outcome outcome;
  outcome.exitStatus = runInMemory(files, outcome.console);
  return outcome;
}

// The old bulletin with the given bytes written over it from its old end marker on.
std::string bulletinAfter(const std::string& written) {
  std::string bulletin = kOldBulletin;
  if (bulletin.size() < kOldMarkerOffset + written.size()) {
    bulletin.resize(kOldMarkerOffset + written.size());
  }
  return bulletin.replace(kOldMarkerOffset, written.size(), written);
}

std::string writtenBefore(const MemoryFileSystem& reference, std::size_t callNumber) {
  std::string written;
  for (const auto& [call, bytes] : reference.writtenByCall) {
    if (call < callNumber) written += bytes;
  }
  return written;
}

TEST(FaultSweep, ReferenceRunMakesTheCallsOfItsSteps) {
  ASSERT_EQ(kConfig.size(), 15 * kBlockSize);
  ASSERT_EQ(kLog.size(), 385u);
  MemoryFileSystem files;
  placeFiles(files);
  Outcome outcome = runOn(files);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_TRUE(outcome.console.reports.empty());

  ASSERT_FALSE(files.writtenByCall.empty());
  ASSERT_GT(files.writtenByCall.begin()->second.size(), kOldBulletin.size() - kOldMarkerOffset);
  std::vector<Step> steps = expectedSteps();
  ASSERT_EQ(files.calls.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(callName(files.calls[i]), steps[i].call) << "call " << i + 1;
  }
  EXPECT_EQ(files.files["bulletin.bbs"], bulletinAfter(writtenBefore(files, steps.size() + 1)));
}

struct FaultCase {
  const char* name;
  Fault fault;
  int code;
  int errorNumber;
};

const std::vector<FaultCase> kFaults = {
    {"accessDenied", Fault::Refuse, 5, 75},
    {"driveNotReady", Fault::Refuse, 21, 71},
    {"generalFailure", Fault::Refuse, 31, 57},
    {"shortWrite", Fault::WriteShort, 0, 61},
    {"deviceErrorDriveNotReady", Fault::DeviceErrorOnSuccess, 2, 71},
    {"deviceErrorBeyondTheTable", Fault::DeviceErrorOnSuccess, 13, 51},
};

// What the failing call itself put into the bulletin: a refusal nothing, a short write a part of
// its bytes, a call that succeeded with a device error all of them.
std::string writtenByFailingCall(Fault fault, const MemoryFileSystem& reference,
                                 const MemoryFileSystem& faulty, std::size_t callNumber) {
  auto ours = faulty.writtenByCall.find(callNumber);
  auto full = reference.writtenByCall.find(callNumber);
  if (full == reference.writtenByCall.end() || fault == Fault::Refuse) {
    EXPECT_EQ(ours, faulty.writtenByCall.end());
    return "";
  }
  if (fault == Fault::WriteShort) {
    EXPECT_NE(ours, faulty.writtenByCall.end());
    if (ours == faulty.writtenByCall.end()) return "";
    EXPECT_LT(ours->second.size(), full->second.size());
    EXPECT_TRUE(full->second.starts_with(ours->second));
    return ours->second;
  }
  return full->second;
}

TEST(FaultSweep, EveryFailingCallIsReportedAtItsStepAndKeepsWhatWasWritten) {
  MemoryFileSystem reference;
  placeFiles(reference);
  runOn(reference);
  const std::vector<Step> steps = expectedSteps();
  ASSERT_EQ(reference.calls.size(), steps.size());

  for (const FaultCase& fault : kFaults) {
    for (std::size_t callNumber = 1; callNumber <= steps.size(); ++callNumber) {
      const Step& step = steps[callNumber - 1];
      if (fault.fault == Fault::WriteShort && step.call != "write") continue;
      SCOPED_TRACE(std::string(fault.name) + " at call " + std::to_string(callNumber) + " (" +
                   step.call + ", step " + std::to_string(step.position) + ")");
      MemoryFileSystem files;
      placeFiles(files);
      files.injected = MemoryFileSystem::InjectedFault{callNumber, fault.fault, fault.code};
      Outcome outcome = runOn(files);

      if (step.position == kFinalClose) {
        EXPECT_TRUE(outcome.console.reports.empty());
        EXPECT_EQ(outcome.exitStatus, 0);
      } else {
        EXPECT_EQ(outcome.console.reports,
                  std::vector<std::string>{"Error " + std::to_string(fault.errorNumber) +
                                           " at pgm-ctr: " + std::to_string(step.position)});
        EXPECT_EQ(outcome.exitStatus, fault.errorNumber);
      }
      EXPECT_EQ(outcome.console.clears, 1);
      EXPECT_EQ(files.files["bulletin.bbs"],
                bulletinAfter(writtenBefore(reference, callNumber) +
                              writtenByFailingCall(fault.fault, reference, files, callNumber)));
      EXPECT_EQ(files.openHandleCount(), 0u);
      EXPECT_EQ(files.files["PARMODEN.CFG"], kConfig);
      EXPECT_EQ(files.files["toss.log"], kLog);
    }
  }
}

// A log read from a serial port: the terminal's calls are numbered among the file system's, so
// each of them fails as any call does, reported at the step that made it.
TEST(FaultSweep, EveryFailingCallOfTheTerminalIsReportedAtItsStep) {
  auto placeDeviceLog = [](MemoryFileSystem& files) {
    files.files["PARMODEN.CFG"] = configFileText("COM2:", "bulletin.bbs");
    files.characterDevices.insert("/dev/ttyS1");
    files.files["/dev/ttyS1"] = "Netmail\r\n";
  };
  MemoryFileSystem reference;
  placeDeviceLog(reference);
  ASSERT_EQ(runOn(reference).exitStatus, 0);
  std::vector<std::pair<std::size_t, ProgramPosition>> terminalCalls;
  for (std::size_t index = 0; index < reference.calls.size(); ++index) {
    CallKind kind = reference.calls[index].kind;
    if (kind == CallKind::SetRawMode) terminalCalls.emplace_back(index + 1, 551);
    if (kind == CallKind::InputWaiting) terminalCalls.emplace_back(index + 1, 582);
  }
  ASSERT_EQ(reference.callsOf(CallKind::SetRawMode), 1u);
  // Before the first line, before the LF that a device keeps for the next line, and at the end.
  ASSERT_EQ(reference.callsOf(CallKind::InputWaiting), 3u);

  for (const FaultCase& fault : kFaults) {
    if (fault.fault == Fault::WriteShort) continue;
    for (const auto& [callNumber, position] : terminalCalls) {
      SCOPED_TRACE(std::string(fault.name) + " at call " + std::to_string(callNumber));
      MemoryFileSystem files;
      placeDeviceLog(files);
      files.injected = MemoryFileSystem::InjectedFault{callNumber, fault.fault, fault.code};
      Outcome outcome = runOn(files);
      EXPECT_EQ(outcome.console.reports,
                std::vector<std::string>{"Error " + std::to_string(fault.errorNumber) +
                                         " at pgm-ctr: " + std::to_string(position)});
      EXPECT_EQ(outcome.exitStatus, fault.errorNumber);
      EXPECT_EQ(files.openHandleCount(), 0u);
    }
  }
}

// What the closing leaves is released by the operating system at the end of the process.
TEST(FaultSweep, ClosingAtTheEndStopsAtACloseThatFails) {
  MemoryFileSystem files;
  files.files["a"] = "";
  files.files["b"] = "";
  {
    io::OpenFileList openFiles(files);
    for (const char* path : {"a", "b"}) openFiles.add(files.openForReading(path).value);
    files.injected = MemoryFileSystem::InjectedFault{files.callCount + 1, Fault::Refuse, 31};
    openFiles.closeAll();
    EXPECT_EQ(files.calls.back().kind, CallKind::Close);
    EXPECT_EQ(files.callCount, 3u);
    EXPECT_FALSE(openFiles.empty());
  }
  EXPECT_EQ(files.openHandleCount(), 0u);
}

}  // namespace
}  // namespace parmoden::testing
