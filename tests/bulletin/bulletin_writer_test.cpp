// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "bulletin/bulletin_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/line_buffer.h"
#include "failure/run_error.h"
#include "memory_file_system.h"

namespace parmoden::bulletin {
namespace {

using testing::MemoryFileSystem;

struct AppendCase {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }
  std::optional<std::string> oldBulletin;
  std::string newText;
  std::string expected;
};

class Appending : public ::testing::TestWithParam<AppendCase> {};

// Item by item, and in bulk as under --exactly-once, where the old end is read in one call.
TEST_P(Appending, WritesOverTheOldEndMarker) {
  for (bool inBulk : {false, true}) {
    MemoryFileSystem files;
    if (GetParam().oldBulletin) files.files["b.bbs"] = *GetParam().oldBulletin;
    io::OpenFileList openFiles(files);
    BulletinWriter writer(files, openFiles);
    if (inBulk) writer.writeInBulk();
    writer.openAppend("b.bbs");
    writer.writeText(GetParam().newText);
    writer.flush();
    writer.close();
    EXPECT_EQ(files.files["b.bbs"], GetParam().expected) << (inBulk ? "in bulk" : "item by item");
  }
}

// A program that appends without a lock while the run holds its lines in bulk: the run writes
// over its own old bytes only, and its line lands between the run's two writes, not under one.
TEST(BulletinWriter, InBulkALineAppendedMeanwhileLandsBetweenWritesNotUnderOne) {
  MemoryFileSystem files;
  files.files["b.bbs"] =
      "Old news\r\n\x1a"
      "old";
  io::OpenFileList openFiles(files);
  BulletinWriter writer(files, openFiles);
  writer.writeInBulk();
  writer.openAppend("b.bbs");
  writer.writeText("first line of the run");
  writer.endLine();
  files.files["b.bbs"] += "echo\r\n";
  writer.writeText("second");
  writer.endLine();
  writer.flush();
  writer.close();
  EXPECT_EQ(files.files["b.bbs"], "Old news\r\nfirsecho\r\nt line of the run\r\nsecond\r\n");
  EXPECT_EQ(files.callsOf(testing::CallKind::Write), 2u);
}

// A writer set to write in bulk, as under --exactly-once, appending to a new b.bbs.
struct WriterInBulk {
  WriterInBulk() {
    writer.writeInBulk();
    writer.openAppend("b.bbs");
  }
  MemoryFileSystem files;
  io::OpenFileList openFiles{files};
  BulletinWriter writer{files, openFiles};
};

// In bulk a write ends at the first line end at or past the write size, so the run holds little
// more than that much whatever the log's size; the rest goes out at the flush.
TEST(BulletinWriter, InBulkEachWriteEndsAtTheFirstLineEndPastTheWriteSize) {
  WriterInBulk bulk;
  auto& [files, openFiles, writer] = bulk;
  const std::string text(1000, 'x');
  constexpr std::size_t kLine = 1002;
  const std::size_t lines = 2 * LineBuffer::kWriteSize / kLine + 10;
  for (std::size_t line = 0; line < lines; ++line) {
    writer.writeText(text);
    writer.endLine();
  }
  writer.flush();
  writer.close();
  std::vector<std::size_t> writes;
  for (const testing::Call& call : files.calls)
    if (call.kind == testing::CallKind::Write) writes.push_back(call.bytes.size());
  const std::size_t full = (LineBuffer::kWriteSize + kLine - 1) / kLine * kLine;
  EXPECT_EQ(writes, (std::vector<std::size_t>{full, full, lines * kLine - 2 * full}));
  EXPECT_EQ(files.files["b.bbs"].size(), lines * kLine);
}

// Many items in one write that the disk cuts short: the failure is the item whose byte it could
// not write.
TEST(BulletinWriter, InBulkAShortWriteIsReportedAtTheItemOfItsFirstUnwrittenByte) {
  WriterInBulk bulk;
  auto& [files, openFiles, writer] = bulk;
  writer.writeText("abc", 11);
  writer.padToColumn(8, 12);
  writer.writeText("defgh", 13);
  writer.endLine(14);
  files.injected =
      MemoryFileSystem::InjectedFault{files.callCount + 1, MemoryFileSystem::Fault::WriteShort, 0};
  try {
    writer.flush();
    FAIL() << "no RunError";
  } catch (const failure::RunError& error) {
    EXPECT_EQ(error.errorNumber(), 61);
    // Of 14 bytes the disk took 7, the text and the pad: "defgh" is the item it could not write.
    EXPECT_EQ(error.programPosition(), 13u);
  }
  EXPECT_EQ(files.files["b.bbs"], "abc    ");
}

const std::string kOld300 = std::string(300, 'o');

INSTANTIATE_TEST_SUITE_P(
    OldBulletins, Appending,
    ::testing::Values(AppendCase{"missingIsCreated", std::nullopt, "new", "new"},
                      AppendCase{"ctrlZAtTheEnd", "ABC\r\n\x1a", "new", "ABC\r\nnew"},
                      AppendCase{"noCtrlZ", "ABC", "new", "ABCnew"},
                      AppendCase{"ctrlZBeforeTheLast256Bytes", "\x1a" + std::string(299, 'o'),
                                 "new", "\x1a" + std::string(299, 'o') + "new"},
                      AppendCase{"ctrlZExactly256BeforeTheEnd", "x\x1a" + std::string(255, 'o'),
                                 "new", "xnew" + std::string(253, 'o')},
                      AppendCase{"firstOfTwoCtrlZ",
                                 "A\x1a"
                                 "B\x1a",
                                 "new", "Anew"},
                      AppendCase{"oldBytesBehindTheMarkerStay",
                                 "A\x1a"
                                 "0123456789",
                                 "new", "Anew23456789"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct OutsideLineCase {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const OutsideLineCase& c, std::ostream* os) { *os << c.name; }
  std::optional<std::string> oldBulletin;
  std::string expected;  // after the items "first" and "second" with "OUT" appended between them
  std::size_t switchesToTheEnd;
};

class LineAppendedMeanwhile : public ::testing::TestWithParam<OutsideLineCase> {};

TEST_P(LineAppendedMeanwhile, StandsBetweenItemsOnceTheOldBytesAreWrittenOver) {
  MemoryFileSystem files;
  if (GetParam().oldBulletin) files.files["b.bbs"] = *GetParam().oldBulletin;
  io::OpenFileList openFiles(files);
  BulletinWriter writer(files, openFiles);
  writer.openAppend("b.bbs");
  writer.writeText("first");
  files.files["b.bbs"] += "OUT";
  writer.writeText("second");
  writer.close();
  EXPECT_EQ(files.files["b.bbs"], GetParam().expected);
  EXPECT_EQ(files.callsOf(testing::CallKind::AppendAtEnd), GetParam().switchesToTheEnd);
}

INSTANTIATE_TEST_SUITE_P(
    OldBulletins, LineAppendedMeanwhile,
    ::testing::Values(
        OutsideLineCase{"missing", std::nullopt, "firstOUTsecond", 1},
        OutsideLineCase{"noCtrlZ", "ABC", "ABCfirstOUTsecond", 1},
        OutsideLineCase{"ctrlZAtTheEnd", "ABC\x1a", "ABCfirstOUTsecond", 1},
        OutsideLineCase{"firstItemEndsAtTheOldEnd",
                        "A\x1a"
                        "0123",
                        "AfirstOUTsecond", 1},
        // The item that reaches past the old end still writes over the old bytes where they are.
        OutsideLineCase{"oldEndInsideTheSecondItem",
                        "A\x1a"
                        "0123456",
                        "Afirstsecond", 1},
        OutsideLineCase{"oldBytesOutlastTheNewText",
                        "A\x1a"
                        "0123456789abcdefghij",
                        "AfirstsecondabcdefghijOUT", 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct NameTakenCase {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const NameTakenCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::optional<std::string>> whileLocking;  // a new file, or none, at each lock
  std::string bulletin;
  std::string lastLeft;  // the file the run let go of last
};

class NameTakenWhileLocking : public ::testing::TestWithParam<NameTakenCase> {};

TEST_P(NameTakenWhileLocking, FileTheNameLeadsToOnceLockedIsTheBulletin) {
  MemoryFileSystem files;
  files.files["b.bbs"] = "old\r\n\x1a";
  files.replacedWhileLocking = GetParam().whileLocking;
  io::OpenFileList openFiles(files);
  BulletinWriter writer(files, openFiles);
  writer.openAppend("b.bbs");
  writer.writeText("new");
  writer.close();
  EXPECT_EQ(files.files["b.bbs"], GetParam().bulletin);
  EXPECT_EQ(files.files["b.bbs" + std::string(MemoryFileSystem::kRemoved)], GetParam().lastLeft);
  EXPECT_EQ(files.callsOf(testing::CallKind::Lock), GetParam().whileLocking.size() + 1);
  EXPECT_EQ(files.openHandleCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Rotations, NameTakenWhileLocking,
    ::testing::Values(NameTakenCase{"emptyFileInItsPlace", {""}, "new", "old\r\n\x1a"},
                      NameTakenCase{"newFileWithText", {"x"}, "xnew", "old\r\n\x1a"},
                      NameTakenCase{"removedIsCreatedAgain", {std::nullopt}, "new", "old\r\n\x1a"},
                      NameTakenCase{"replacedTwice", {"x", "y\x1a"}, "ynew", "x"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(BulletinWriter, EmptyTextWritesNothing) {
  MemoryFileSystem files;
  io::OpenFileList openFiles(files);
  BulletinWriter writer(files, openFiles);
  writer.openAppend("b.bbs");
  std::size_t before = files.callCount;
  writer.writeText("");
  EXPECT_EQ(files.callCount, before);
  EXPECT_EQ(writer.column(), 0u);
}

struct PadCase {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const PadCase& c, std::ostream* os) { *os << c.name; }
  std::size_t startColumn;
  int n;
  std::vector<std::string> writes;
  std::size_t column;
};

std::string writeOf(std::string bytes) {
  return "write " + bytes;
}

class Padding : public ::testing::TestWithParam<PadCase> {};

TEST_P(Padding, WritesSpacesInPiecesOfSixteen) {
  MemoryFileSystem files;
  io::OpenFileList openFiles(files);
  BulletinWriter writer(files, openFiles);
  writer.openAppend("b.bbs");
  writer.writeText(std::string(GetParam().startColumn, 'x'));
  std::size_t firstPadCall = files.calls.size();
  writer.padToColumn(GetParam().n);
  std::vector<std::string> writes;
  for (std::size_t k = firstPadCall; k < files.calls.size(); ++k) {
    writes.push_back(writeOf(files.calls[k].bytes));
  }
  EXPECT_EQ(writes, GetParam().writes);
  EXPECT_EQ(writer.column(), GetParam().column);
}

std::vector<std::string> spacePieces(std::size_t count) {
  std::vector<std::string> pieces;
  for (; count > 16; count -= 16) pieces.push_back(writeOf(std::string(16, ' ')));
  if (count > 0) pieces.push_back(writeOf(std::string(count, ' ')));
  return pieces;
}
std::vector<std::string> lineEndThen(std::vector<std::string> pieces) {
  pieces.insert(pieces.begin(), writeOf("\r\n"));
  return pieces;
}

INSTANTIATE_TEST_SUITE_P(
    Columns, Padding,
    ::testing::Values(PadCase{"toNineAfterCode", 4, 9, spacePieces(4), 8},
                      PadCase{"twoSpaces", 52, 55, spacePieces(2), 54},
                      PadCase{"pastTheStop", 60, 55, lineEndThen(spacePieces(54)), 54},
                      PadCase{"alreadyThere", 8, 9, {}, 8}, PadCase{"oneAtStart", 0, 1, {}, 0},
                      PadCase{"zeroAtStart", 0, 0, {}, 0}, PadCase{"tooHighAtStart", 0, 257, {}, 0},
                      PadCase{"negativePastStart", 3, -5, {writeOf("\r\n")}, 0},
                      PadCase{"zeroPastStart", 3, 0, {writeOf("\r\n")}, 0},
                      PadCase{"highest", 0, 256, spacePieces(255), 255}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct OpenFailure {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }
  std::string path;
  int errorNumber;
};

class BulletinOpenFailures : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(BulletinOpenFailures, FailWithTheirNumberAndCreateNothing) {
  MemoryFileSystem files;
  files.characterDevices.insert("/dev/null");
  files.blockDevices.insert("/dev/loop0");
  files.files["ro.bbs"] = "old";
  files.readOnly.insert("ro.bbs");
  io::OpenFileList openFiles(files);
  BulletinWriter writer(files, openFiles);
  try {
    writer.openAppend(GetParam().path);
    FAIL() << "no RunError";
  } catch (const failure::RunError& error) {
    EXPECT_EQ(error.errorNumber(), GetParam().errorNumber);
  }
  EXPECT_EQ(files.files.size(), 1u);
  EXPECT_EQ(files.files["ro.bbs"], "old");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BulletinOpenFailures,
    ::testing::Values(OpenFailure{"empty", "", 64}, OpenFailure{"wildcard", "b*.bbs", 64},
                      OpenFailure{"printer", "LPT1:", 54}, OpenFailure{"serial", "com1:", 54},
                      OpenFailure{"keyboard", "kybd:", 54}, OpenFailure{"null", "NULL:", 54},
                      OpenFailure{"characterDevice", "/dev/null", 54},
                      OpenFailure{"blockDevice", "/dev/loop0", 54},
                      OpenFailure{"missingDirectory", "nodir/b.bbs", 76},
                      OpenFailure{"readOnly", "ro.bbs", 75}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A device name is its five characters, colon and all; a file named like one is a file.
TEST(BulletinWriter, NamesThatOnlyBeginLikeADeviceAreFiles) {
  for (const char* name : {"null.bbs", "console.log", "com1.log", "LPT1.BBS", "kybd", "scrn:x"}) {
    MemoryFileSystem files;
    io::OpenFileList openFiles(files);
    BulletinWriter writer(files, openFiles);
    if (std::string(name) == "scrn:x") {
      EXPECT_THROW(writer.openAppend(name), failure::RunError) << name;
      continue;
    }
    writer.openAppend(name);
    writer.writeText("x");
    EXPECT_EQ(files.files[name], "x") << name;
  }
}

// Another run created the bulletin between this run's open and its creation.
TEST(BulletinWriter, CreationThatFindsTheFileJustMadeOpensItInstead) {
  MemoryFileSystem files;
  files.files["b.bbs"] = "first run\r\n";
  files.injected = MemoryFileSystem::InjectedFault{1, MemoryFileSystem::Fault::Refuse,
                                                   platform::os_error::kFileNotFound};
  io::OpenFileList openFiles(files);
  BulletinWriter writer(files, openFiles);
  writer.openAppend("b.bbs");
  writer.writeText("second run");
  writer.close();
  EXPECT_EQ(files.files["b.bbs"], "first run\r\nsecond run");
  EXPECT_EQ(files.calls[1].kind, testing::CallKind::Create);
  EXPECT_EQ(files.calls[2], (testing::Call{testing::CallKind::OpenForUpdate, "b.bbs", {}}));
}

// A name that the creation finds taken but that does not open is a link to nowhere, which is
// never followed into a new file.
TEST(BulletinWriter, LinkToNowhereIsRefusedAsTheCreationRefusedIt) {
  MemoryFileSystem files;
  files.injected = MemoryFileSystem::InjectedFault{2, MemoryFileSystem::Fault::Refuse,
                                                   platform::os_error::kFileExists};
  io::OpenFileList openFiles(files);
  BulletinWriter writer(files, openFiles);
  try {
    writer.openAppend("b.bbs");
    FAIL() << "no RunError";
  } catch (const failure::RunError& error) {
    EXPECT_EQ(error.errorNumber(), 75);
  }
  EXPECT_EQ(files.callsOf(testing::CallKind::OpenForUpdate), 2u);
  EXPECT_FALSE(files.files.contains("b.bbs"));
}

TEST(BulletinWriter, LocksTheBulletinBeforeLookingForItsEndMarker) {
  MemoryFileSystem files;
  files.files["b.bbs"] = "old\x1a";
  io::OpenFileList openFiles(files);
  BulletinWriter writer(files, openFiles);
  writer.openAppend("b.bbs");
  std::vector<testing::CallKind> kinds;
  for (const testing::Call& call : files.calls) kinds.push_back(call.kind);
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(kinds[2], testing::CallKind::Lock);
  EXPECT_EQ(files.callsOf(testing::CallKind::Lock), 1u);
}

TEST(BulletinWriter, ShortWriteFailsWith61AndKeepsWhatTheDiskTook) {
  MemoryFileSystem files;
  io::OpenFileList openFiles(files);
  BulletinWriter writer(files, openFiles);
  writer.openAppend("b.bbs");
  files.injected =
      MemoryFileSystem::InjectedFault{files.callCount + 1, MemoryFileSystem::Fault::WriteShort, 0};
  try {
    writer.writeText("abcdef");
    FAIL() << "no RunError";
  } catch (const failure::RunError& error) {
    EXPECT_EQ(error.errorNumber(), 61);
  }
  EXPECT_EQ(files.files["b.bbs"], "abc");
}

}  // namespace
}  // namespace parmoden::bulletin
