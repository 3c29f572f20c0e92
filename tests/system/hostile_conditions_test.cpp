// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// The built program under conditions a sysop's machine brings about: a bulletin it may not write,
// a limit on the file size, a log that is still being written into a pipe, a log of hundreds of
// megabytes, and files full of bytes that no configuration or log should hold.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <linux/major.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace parmoden::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kOldBulletin = "Old news\r\n";

ChildOptions measuredIn(const fs::path& directory) {
  ChildOptions options = inDirectory(directory);
  options.peakMemoryOfProgramAlone = true;
  return options;
}

std::string exampleLog() {
  return readFile(fs::path(PARMODEN_EXAMPLE_DIR) / "toss.log");
}

std::size_t countOf(const std::string& bytes, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST(HostileConditions, ReadOnlyBulletinGives75At575AlsoForTheSuperUser) {
  TemporaryDirectory dir;
  writeFile(dir / "PARMODEN.CFG", kExampleConfig);
  writeFile(dir / "toss.log", exampleLog());
  writeFile(dir / "bulletin.bbs", kOldBulletin);
  fs::permissions(dir / "bulletin.bbs",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ChildOptions options = inDirectory(dir.path());
  if (::geteuid() == 0) {
    fs::permissions(dir.path(),
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::add);
    ASSERT_EQ(::chown((dir / "bulletin.bbs").c_str(), kUnprivilegedUser, kUnprivilegedUser), 0);
    if (auto reason = whyUserCannotRunIn(dir.path(), kUnprivilegedUser)) {
      GTEST_SKIP() << "a read-only bulletin cannot be shown to root: " << *reason;
    }
    options.userId = kUnprivilegedUser;
  }

  ChildOutcome outcome = runChild(options);

  EXPECT_EQ(outcome.standardError, "Error 75 at pgm-ctr: 575\n");
  EXPECT_EQ(outcome.exitStatus, 75);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), kOldBulletin);
}

// What another user leaves in a shared directory (sticky and world-writable, as /tmp) for the user
// who runs parmoden: a link to his private file, a bulletin made ready for callers to read, a hard
// link. The user who leaves them and the one who runs parmoden as an ordinary user have no
// accounts, so the test needs none.
constexpr uid_t kOrdinaryRunner = 65533;
constexpr uid_t kPlantingUser = kUnprivilegedUser;
const std::string kPrivateText = "private\r\n";

struct Planted {
  fs::path shared;
  fs::path privateFile;
  uid_t runner;
};

void linkOwnedBy(const fs::path& target, const fs::path& link, uid_t owner) {
  fs::create_symlink(target, link);
  ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
}

void linkToThePrivateFileAsBulletin(const Planted& p) {
  linkOwnedBy(p.privateFile, p.shared / "bullet5.bbs", kPlantingUser);
}

void linkToThePrivateFileAsLog(const Planted& p) {
  linkOwnedBy(p.privateFile, p.shared / "toss.log", kPlantingUser);
}

void bulletinOfAnotherUser(const Planted& p) {
  writeFile(p.shared / "bullet5.bbs", kOldBulletin);
  ASSERT_EQ(::chmod((p.shared / "bullet5.bbs").c_str(), 0666), 0);
  ASSERT_EQ(::chown((p.shared / "bullet5.bbs").c_str(), kPlantingUser, kPlantingUser), 0);
}

void hardLinkToThePrivateFile(const Planted& p) {
  fs::create_hard_link(p.privateFile, p.shared / "bullet5.bbs");
}

void runnersOwnLink(const Planted& p) {
  linkOwnedBy(p.privateFile, p.shared / "bullet5.bbs", p.runner);
}

struct PlantedCase {
  const char* name;
  void (*plant)(const Planted&);
  std::string logPath;
  std::string bulletinPath;
  std::string report;  // "" for a run that goes through
};

void PrintTo(const PlantedCase& c, std::ostream* os) {
  *os << c.name;
}

class PlantedInASharedDirectory : public ::testing::TestWithParam<PlantedCase> {};

// Whatever the kernel's fs.protected_* settings: the program applies their rules itself.
TEST_P(PlantedInASharedDirectory, IsNotUsedAsRootOrAsAnOrdinaryUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can leave links and files of other users";
  const PlantedCase& c = GetParam();
  for (uid_t runner : {uid_t{0}, kOrdinaryRunner}) {
    SCOPED_TRACE(runner == 0 ? "as root" : "as an ordinary user");
    TemporaryDirectory dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    ASSERT_EQ(::chown(dir.path().c_str(), runner, runner), 0);
    sharedDirectoryIn(dir);
    writeFile(dir / "private.txt", kPrivateText);
    ASSERT_EQ(::chmod((dir / "private.txt").c_str(), 0600), 0);
    ASSERT_EQ(::chown((dir / "private.txt").c_str(), runner, runner), 0);
    writeFile(dir / "PARMODEN.CFG", configNaming(c.logPath, c.bulletinPath));
    writeFile(dir / "toss.log", exampleLog());
    c.plant(Planted{dir / "shared", dir / "private.txt", runner});
    ChildOptions options = inDirectory(dir.path());
    if (runner != 0) {
      if (auto reason = whyUserCannotRunIn(dir.path(), runner)) GTEST_SKIP() << *reason;
      options.userId = runner;
    }
    const std::string plantedBulletin = fs::is_regular_file(dir / "shared" / "bullet5.bbs")
                                            ? readFile(dir / "shared" / "bullet5.bbs")
                                            : "";

    ChildOptions checkOptions = options;
    checkOptions.arguments = {"--check"};
    ChildOutcome check = runChild(checkOptions);
    ChildOutcome run = runChild(options);

    if (c.report.empty()) {
      EXPECT_EQ(run.standardError, "");
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(check.exitStatus, 0) << check.standardOutput;
      EXPECT_EQ(readFile(dir / "private.txt"), kPrivateText + bulletinOf(exampleLog()));
      continue;
    }
    EXPECT_EQ(run.standardError, c.report + "\n");
    EXPECT_EQ(run.exitStatus, 75);
    EXPECT_EQ(check.exitStatus, 75) << check.standardOutput;
    EXPECT_NE(check.standardOutput.find("(open: Permission denied; a "), std::string::npos)
        << check.standardOutput;
    EXPECT_EQ(readFile(dir / "private.txt"), kPrivateText);
    EXPECT_FALSE(fs::exists(dir / "bulletin.bbs"));
    if (!plantedBulletin.empty()) {
      EXPECT_EQ(readFile(dir / "shared" / "bullet5.bbs"), plantedBulletin);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Leavings, PlantedInASharedDirectory,
    ::testing::Values(PlantedCase{"linkAsTheBulletin", linkToThePrivateFileAsBulletin, "toss.log",
                                  "shared/bullet5.bbs", "Error 75 at pgm-ctr: 575"},
                      PlantedCase{"linkAsTheLog", linkToThePrivateFileAsLog, "shared/toss.log",
                                  "bulletin.bbs", "Error 75 at pgm-ctr: 551"},
                      PlantedCase{"bulletinOfAnotherUser", bulletinOfAnotherUser, "toss.log",
                                  "shared/bullet5.bbs", "Error 75 at pgm-ctr: 575"},
                      PlantedCase{"hardLinkAsTheBulletin", hardLinkToThePrivateFile, "toss.log",
                                  "shared/bullet5.bbs", "Error 75 at pgm-ctr: 575"},
                      // A link the sysop made on purpose.
                      PlantedCase{"runnersOwnLinkAsTheBulletin", runnersOwnLink, "toss.log",
                                  "shared/bullet5.bbs", ""}),
    [](const auto& test) { return std::string(test.param.name); });

// A loop device that no file backs: a disk with nothing on it, so a run that wrongly wrote to it
// would harm nothing. The control device hands out a free one, making it when there is none.
std::optional<dev_t> unusedLoopDevice() {
  int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) return std::nullopt;
  int index = ::ioctl(control, LOOP_CTL_GET_FREE);
  ::close(control);
  if (index < 0) return std::nullopt;
  return makedev(LOOP_MAJOR, static_cast<unsigned>(index));
}

bool opensForWriting(const fs::path& path) {
  int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0) return false;
  ::close(descriptor);
  return true;
}

struct DiskCase {
  const char* name;
  std::string logPath;
  std::string bulletinPath;
  std::string report;
};

// As root a run may open a disk for writing; an ordinary user may too where the disk's node lets
// him (a sysop in the disk group). Either way the disk is refused before a byte of it is read or
// written, and a check refuses it without opening it.
TEST(HostileConditions, DiskAsTheBulletinOrTheLogGives54) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a device node";
  std::optional<dev_t> disk = unusedLoopDevice();
  if (!disk) GTEST_SKIP() << "this machine hands out no free loop device";
  for (const DiskCase& c : {DiskCase{"bulletin", "toss.log", "disk", "Error 54 at pgm-ctr: 575"},
                            DiskCase{"log", "disk", "bulletin.bbs", "Error 54 at pgm-ctr: 551"}}) {
    for (std::optional<uid_t> user : {std::optional<uid_t>(), std::optional(kUnprivilegedUser)}) {
      SCOPED_TRACE(std::string(c.name) + (user ? " as an ordinary user" : " as root"));
      TemporaryDirectory dir;
      writeFile(dir / "PARMODEN.CFG", configNaming(c.logPath, c.bulletinPath));
      writeFile(dir / "toss.log", exampleLog());
      ASSERT_EQ(::mknod((dir / "disk").c_str(), S_IFBLK | 0666, *disk), 0);
      ASSERT_EQ(::chmod((dir / "disk").c_str(), 0666), 0);
      if (!opensForWriting(dir / "disk")) GTEST_SKIP() << "loop devices cannot be opened here";
      ChildOptions options = inDirectory(dir.path());
      if (user) {
        fs::permissions(dir.path(), fs::perms::all);
        if (auto reason = whyUserCannotRunIn(dir.path(), *user)) GTEST_SKIP() << *reason;
        options.userId = user;
      }

      ChildOutcome run = runChild(options);
      options.arguments = {"--check"};
      ChildOutcome check = runChild(options);

      EXPECT_EQ(run.standardError, c.report + "\n");
      EXPECT_EQ(run.exitStatus, 54);
      EXPECT_EQ(check.exitStatus, 54) << check.standardOutput;
      EXPECT_NE(check.standardOutput.find(", Error 54: "), std::string::npos)
          << check.standardOutput;
      EXPECT_FALSE(fs::exists(dir / "bulletin.bbs"));
    }
  }
}

// /dev/null says that a byte is waiting and then reads none; a terminal says that none is waiting.
// Both are a log that has ended.
TEST(HostileConditions, DeviceWithNothingToReadIsAnEmptyLog) {
  int terminal = -1;
  int user = -1;
  char terminalName[256] = {};
  ASSERT_EQ(::openpty(&terminal, &user, terminalName, nullptr, nullptr), 0);
  for (const std::string& device : {std::string("/dev/null"), std::string(terminalName)}) {
    TemporaryDirectory dir;
    writeFile(dir / "PARMODEN.CFG", configNaming(device, "bulletin.bbs"));

    ChildOutcome outcome = runChild(inDirectory(dir.path()));

    EXPECT_EQ(outcome.standardError, "") << device;
    EXPECT_EQ(outcome.exitStatus, 0) << device;
    EXPECT_TRUE(fs::exists(dir / "bulletin.bbs")) << device;
    EXPECT_EQ(readFile(dir / "bulletin.bbs"), "") << device;
  }
  ::close(user);
  ::close(terminal);
}

// A limit on the file size that the next line would start at: the write is refused with EFBIG
// and SIGXFSZ, and the signal must not end the run before the report of the full disk.
TEST(HostileConditions, FileSizeLimitAtALineEndIsAFullDiskNotTheEndOfTheProgram) {
  const std::string separatorLine = "@X07@X09" + std::string(75, '*') + "\r\n";
  TemporaryDirectory dir;
  writeFile(dir / "PARMODEN.CFG", kExampleConfig);
  writeFile(dir / "toss.log", exampleLog());
  ChildOptions options = inDirectory(dir.path());
  options.fileSizeLimit = separatorLine.size();

  ChildOutcome outcome = runChild(options);

  EXPECT_EQ(outcome.terminatingSignal, 0);
  EXPECT_EQ(outcome.standardError, "Error 61 at pgm-ctr: 1066\n");
  EXPECT_EQ(outcome.exitStatus, 61);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), separatorLine);
}

// Pieces that end inside a 128-byte block, one of them right after a CR so that its LF comes with
// the next read.
std::vector<std::string> piecesOf(const std::string& logText) {
  std::size_t afterCarriageReturn = logText.find('\r', 300) + 1;
  std::vector<std::size_t> cuts = {1, 57, 200, afterCarriageReturn, afterCarriageReturn + 129};
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    pieces.push_back(logText.substr(from, cut - from));
    from = cut;
  }
  pieces.push_back(logText.substr(from));
  return pieces;
}

// An event script that pipes the report into a reader that has already gone.
TEST(HostileConditions, ReportIntoAClosedPipeStillEndsTheRunWithItsNumber) {
  TemporaryDirectory dir;
  ChildOptions options = inDirectory(dir.path());
  options.arguments = {"-c", "{ sleep 0.3; \"$0\"; echo $? > status; } 2>&1 | true",
                       PARMODEN_BINARY};
  ASSERT_EQ(runChild(options, "/bin/sh").exitStatus, 0);
  EXPECT_EQ(readFile(dir / "status"), "53\n");
}

TEST(HostileConditions, LogInANamedPipeIsReadWholeAsFromAFile) {
  const std::string log = exampleLog();
  TemporaryDirectory dir;
  writeFile(dir / "PARMODEN.CFG", kExampleConfig);
  ASSERT_EQ(::mkfifo((dir / "toss.log").c_str(), 0600), 0);
  ChildOutcome outcome;
  {
    PipeFeeder feeder(dir / "toss.log", piecesOf(log), std::chrono::milliseconds(50));
    outcome = runChild(inDirectory(dir.path()));
  }
  EXPECT_EQ(outcome.standardError, "");
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), bulletinOf(log));
}

// One mail run with the longest lines a log may hold, and ordinary ones between them.
std::string mailRunWithLongestLines() {
  constexpr std::size_t kLongestLine = 32750;
  std::string row = "Netmail                                   3         1         0";
  std::string run = "Quillex Started at 21:05:33 on 03-14-96\r\n";
  run += std::string(kLongestLine, '*') + "\r\n";
  run += "Toss/Scan Summary:\r\n";
  run += "Conference                                Imported  Exported  Dupes\r\n";
  run += row + std::string(kLongestLine - row.size(), '.') + "\r\n";
  for (int k = 0; k < 10; ++k) run += row + "\r\n";
  run += "Quillex Ended at 21:19:02 on 03-14-96\r\n";
  return run;
}

void writeRepeated(const fs::path& path, const std::string& piece, std::size_t times) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (std::size_t k = 0; k < times; ++k) {
    file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
  ASSERT_TRUE(file.flush()) << "could not write " << path;
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string whole;
  whole.reserve(piece.size() * times);
  for (std::size_t k = 0; k < times; ++k) whole += piece;
  return whole;
}

// Only the current line is held, so the length of the log must not show in the memory used.
TEST(HostileConditions, LogOfHundredsOfMegabytesNeedsNoMoreMemoryThanATinyOne) {
#ifdef PARMODEN_SANITIZED
  GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine, so peak memory grows "
                  "with the work done; the plain build checks the bound";
#endif
  constexpr std::uint64_t kLargeLogBytes = 300ull << 20;
  constexpr long kMarginKib = 1024;
  const std::string mailRun = mailRunWithLongestLines();
  const std::size_t times = kLargeLogBytes / mailRun.size() + 1;

  TemporaryDirectory tiny;
  writeFile(tiny / "PARMODEN.CFG", kExampleConfig);
  writeFile(tiny / "toss.log", mailRun);
  ChildOutcome tinyRun = runChild(measuredIn(tiny.path()));
  ASSERT_EQ(tinyRun.exitStatus, 0) << tinyRun.standardError;
  const std::string tinyBulletin = readFile(tiny / "bulletin.bbs");
  // A figure never falls below the size of the process that forked the program.
  ASSERT_LT(runChild(measuredIn(tiny.path()), "/bin/true").peakMemoryKib, tinyRun.peakMemoryKib)
      << "the process that starts the program is larger than it, so the figures say nothing";

  TemporaryDirectory large;
  writeFile(large / "PARMODEN.CFG", kExampleConfig);
  writeRepeated(large / "toss.log", mailRun, times);
  ChildOutcome largeRun = runChild(measuredIn(large.path()));

  ASSERT_EQ(largeRun.exitStatus, 0) << largeRun.standardError;
  EXPECT_LE(largeRun.peakMemoryKib, tinyRun.peakMemoryKib + kMarginKib)
      << "tiny log: " << tinyRun.peakMemoryKib << " KiB, " << times * mailRun.size()
      << " bytes: " << largeRun.peakMemoryKib << " KiB";
  EXPECT_TRUE(readFile(large / "bulletin.bbs") == repeated(tinyBulletin, times))
      << "the large log's bulletin is not the tiny one's repeated " << times << " times";
}

// Bytes from a seeded generator, the same on every run.
std::string randomBytes(std::size_t count, unsigned seed) {
  std::mt19937 engine(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(engine() & 0xFF);
  return bytes;
}

std::string withoutEndMarker(std::string bytes) {
  std::replace(bytes.begin(), bytes.end(), '\x1a', '\0');
  return bytes;
}

std::string programFile() {
  return readFile(PARMODEN_BINARY);
}

// How many lines the log holds up to its first Ctrl-Z: one per CR, and one more for bytes
// behind the last CR (but not for the LF of its line end).
std::size_t logLineCount(const std::string& logText) {
  std::string text = logText.substr(0, logText.find('\x1a'));
  std::size_t lines = countOf(text, "\r");
  std::size_t lastEnd = text.rfind('\r');
  std::size_t rest = lastEnd == std::string::npos ? 0 : lastEnd + 1;
  if (rest < text.size() && text[rest] == '\n') ++rest;
  return lines + (rest < text.size() ? 1 : 0);
}

struct BadInputCase {
  const char* name;
  friend void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }
  std::string config;
  std::string log;
  // The report the run must end with ("" for a normal run), or none when any numbered report or
  // a normal run will do.
  std::optional<std::string> report;
};

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, EndsInANormalRunOrItsNumberedReport) {
  TemporaryDirectory dir;
  writeFile(dir / "PARMODEN.CFG", GetParam().config);
  writeFile(dir / "toss.log", GetParam().log);

  ChildOutcome outcome = runChild(inDirectory(dir.path()));

  ASSERT_EQ(outcome.terminatingSignal, 0) << "ended by a signal";
  EXPECT_EQ(outcome.standardOutput, "");
  if (outcome.exitStatus == 0) {
    EXPECT_EQ(outcome.standardError, "");
  } else {
    std::smatch number;
    ASSERT_TRUE(std::regex_match(outcome.standardError, number,
                                 std::regex("Error ([0-9]+)( at pgm-ctr: [0-9]+)?\n")))
        << outcome.standardError;
    EXPECT_EQ(std::stoi(number[1]), outcome.exitStatus);
  }
  if (GetParam().report) {
    EXPECT_EQ(outcome.standardError, GetParam().report->empty() ? "" : *GetParam().report + "\n");
  }
  if (outcome.exitStatus == 0) {
    EXPECT_EQ(countOf(readFile(dir / "bulletin.bbs"), "\r\n"), logLineCount(GetParam().log))
        << "one bulletin line for each log line";
  }
  EXPECT_EQ(readFile(dir / "toss.log"), GetParam().log) << "the log is never changed";
}

const std::string kNetmail = "Netmail\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, BadInput,
    ::testing::Values(
        BadInputCase{"randomConfiguration", randomBytes(4096, 1), exampleLog(), std::nullopt},
        BadInputCase{"programFileAsConfiguration", programFile(), exampleLog(), std::nullopt},
        BadInputCase{"configurationCutInAValue", "toss.log\r\nbulletin.bbs\r\n9\r\nE\r\nB\r\nF",
                     exampleLog(), "Error 62 at pgm-ctr: 377"},
        BadInputCase{"configurationCutInAQuotedValue", "toss.log\r\n\"bullet", exampleLog(),
                     "Error 62 at pgm-ctr: 309"},
        BadInputCase{"randomLog", kExampleConfig, randomBytes(1 << 20, 2), ""},
        BadInputCase{"randomLogWithoutCtrlZ", kExampleConfig,
                     withoutEndMarker(randomBytes(1 << 20, 3)), ""},
        BadInputCase{"programFileAsLog", kExampleConfig, programFile(), std::nullopt},
        BadInputCase{"longestLine", kExampleConfig, kNetmail + std::string(32750, 'L') + "\r\n",
                     ""},
        BadInputCase{"lineTooLong", kExampleConfig, kNetmail + std::string(32751, 'L') + "\r\n",
                     "Error 15 at pgm-ctr: 629"},
        BadInputCase{"nulBytes", kExampleConfig,
                     "Net\0mail     3\0\r\n\0\0\0\r\n*\0\r\nQuillex Sta\0\r\n"s, ""}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace parmoden::testing
