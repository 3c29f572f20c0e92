// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "check/configuration_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <sstream>

#include "check/visible_bytes.h"
#include "memory_file_system.h"
#include "memory_terminal.h"
#include "recording_termination_guard.h"
#include "run_fixture.h"

namespace parmoden::check {
namespace {

using platform::DeviceKind;
using testing::MemoryFileSystem;
using testing::MemoryTerminal;
using testing::RecordingTerminationGuard;
using testing::runInMemory;
using Probed = platform::OsResult<DeviceKind>;

// Answers an existing file's probe from a table, and every other probe from the files in memory.
class ProbeStandIn final : public platform::FileProbe {
 public:
  // Keeps a reference, so the files must outlive the probe. What a test changes in them later is
  // seen by the next probe.
  explicit ProbeStandIn(MemoryFileSystem& files) : files_(files) {}
  // Looked up by the exact path asked for. A path without an entry is answered from the memory
  // files.
  std::map<std::string, Probed> answers;
  // Kept apart from the answers above, so a test can let a bulletin be missing and still choose
  // how its creation would end.
  std::map<std::string, platform::OsResult<platform::Done>> createAnswers;

  // A table entry wins whether or not the file is in memory, and whatever access is asked for.
  // Tests use this for devices and refusals that are easier to state than to set up.
  Probed probeExisting(const std::string& path, platform::Access access) override {
    auto answer = answers.find(path);
    if (answer != answers.end()) return answer->second;
    return files_.probeExisting(path, access);
  }
  // Handles a missing file's creation in the same way, with the table first and the memory files
  // after it.
  platform::OsResult<platform::Done> probeCreate(const std::string& path) override {
    auto answer = createAnswers.find(path);
    if (answer != createAnswers.end()) return answer->second;
    return files_.probeCreate(path);
  }
  // Has no table: a test that wants this probe refused sets refusedKind on the memory files, which
  // this call reaches.
  platform::OsResult<platform::Done> probeCreateLike(const std::string& path,
                                                     const std::string& model) override {
    return files_.probeCreateLike(path, model);
  }
  // Passed on for the same reason; refusing CallKind::ProbeReplace in the memory files is how the
  // record's renaming is made to fail.
  platform::OsResult<platform::Done> probeReplace(const std::string& path) override {
    return files_.probeReplace(path);
  }
  platform::OsResult<platform::Done> probeRemove(const std::string& path) override {
    return files_.probeRemove(path);
  }
  std::string lastRefusalHolder() override { return {}; }
  platform::OsResult<std::string> pathPastLinks(const std::string& path) override {
    return files_.pathPastLinks(path);
  }
  std::string currentDirectory() override { return files_.currentDirectory(); }
  std::vector<std::string> namesDifferingOnlyInCase(const std::string& name) override {
    return files_.namesDifferingOnlyInCase(name);
  }

 private:
  MemoryFileSystem& files_;
};

// Shortens the table entries that say a path exists and is of a given kind.
Probed probed(DeviceKind kind) {
  return Probed::success(kind);
}

// The fifteen values in file order: log path, bulletin path and thirteen colours. Each colour is a
// different digit, so a value that slips by one place shows up as another colour.
std::vector<std::string> standardLines() {
  return {"toss.log", "bulletin.bbs", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C",
          "D"};
}

// Puts the line end behind the last line too, as a complete file has it. Passing "\n" gives the
// file without any CR.
std::string joined(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

// The search starts 3 bytes before the end, just ahead of the final CR LF, and so finds the one
// before it. "a\r\nb\r\n" has 6 bytes: the search from 3 finds 1, and 1 + 2 keeps "a\r\n". The
// text must hold at least two lines.
std::string withoutLastLine(const std::string& text) {
  return text.substr(0, text.rfind("\r\n", text.size() - 3) + 2);
}

// The number counts from 1, as the report numbers the values, and must lie within the fifteen. The
// text goes in unescaped, so "1\n2" or an open quote can change how many values the file holds.
std::string withLine(std::size_t number, const std::string& text) {
  std::vector<std::string> lines = standardLines();
  lines[number - 1] = text;
  return joined(lines);
}

// What a check reports together with the traces it leaves in the files, gathered so that each test
// can ask for both.
struct Checked {
  CheckReport report;
  std::vector<testing::Call> calls;
  std::size_t handlesLeftOpen;
  bool filesUnchanged;
};

// Runs the check against the given probe. The handles and the contents are looked at after the
// report is made, so whatever the check left open or changed is seen.
Checked check(MemoryFileSystem& files, ProbeStandIn& probe) {
  // A full copy of the contents, since the comparison after the check needs the bytes and not just
  // the names.
  const std::map<std::string, std::string> before = files.files;
  MemoryTerminal terminal(files);
  CheckReport report = checkConfiguration(files, terminal, probe);
  return Checked{report, files.calls, files.openHandleCount(), files.files == before};
}

// For tests that need no answers of their own: with empty tables the probe passes its questions to
// the memory files.
Checked check(MemoryFileSystem& files) {
  ProbeStandIn probe(files);
  return check(files, probe);
}

// Gives std::count_if a plain function to call for the member function.
bool changesSomething(const testing::Call& call) {
  return call.mayChangeFiles();
}

// The line that starts a mail run in the log.
const std::string kRunStart = "Quillex Started at 21:05:33 on 03-14-96\r\n";

// The log holds one complete line, so it adds no warning or error of its own. There is no
// bulletin, which counts as one that would be created.
MemoryFileSystem filesWithConfig(const std::string& config) {
  MemoryFileSystem files;
  files.files["PARMODEN.CFG"] = config;
  files.files["toss.log"] = kRunStart;
  return files;
}

// Keeps order and repeats, so comparing the result also checks how many warnings there are and in
// which order they come.
std::vector<WarningKind> kindsOf(const std::vector<Warning>& warnings) {
  std::vector<WarningKind> kinds;
  for (const Warning& warning : warnings) kinds.push_back(warning.kind);
  return kinds;
}

// One configuration file and what the check must say about it.
struct ConfigCase {
  const char* name;
  std::string config;
  std::vector<WarningKind> warnings;
  // 0 when there is nothing to report, 1 when there are warnings but no error, otherwise the
  // number of the error that stops the run first. A warning beside an error does not change that
  // number.
  int exitStatus;
};

// googletest finds this by the argument's type and prints the name instead of the whole
// configuration.
void PrintTo(const ConfigCase& c, std::ostream* out) {
  *out << c.name;
}

class BrokenConfigurations : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(BrokenConfigurations, GiveTheirWarningsAndTheRunsFirstError) {
  MemoryFileSystem files = filesWithConfig(GetParam().config);
  // Lets the quoted path with a comma open. The same path without quotes is split, the log becomes
  // "toss", and the run stops with 53.
  files.files["toss,1.log"] = "";
  Checked checked = check(files);
  EXPECT_EQ(kindsOf(checked.report.warnings), GetParam().warnings);
  EXPECT_EQ(checked.report.exitStatus(), GetParam().exitStatus);
  EXPECT_TRUE(checked.filesUnchanged);
  EXPECT_EQ(checked.handlesLeftOpen, 0u);
  // Looks at the calls as well as the contents: a write that puts back the same bytes would leave
  // the files equal and be noticed here alone.
  EXPECT_EQ(std::count_if(checked.calls.begin(), checked.calls.end(), changesSomething), 0);
}

using enum WarningKind;

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenConfigurations,
    ::testing::Values(
        ConfigCase{"clean", joined(standardLines()), {}, 0},
        ConfigCase{"lfLineEnds", joined(standardLines(), "\n"), {LineFeedLineEnds}, 62},
        ConfigCase{"oneLfLineEnd", withLine(3, "1\n2"), {LineFeedLineEnds, ColourNotHexDigit}, 1},
        ConfigCase{"lowerCaseColour", withLine(4, "e"), {ColourNotHexDigit}, 1},
        ConfigCase{"emptyColour", withLine(15, ""), {ColourNotHexDigit}, 1},
        ConfigCase{"twoDigitColour", withLine(9, "1F"), {ColourNotHexDigit}, 1},
        ConfigCase{"missingValue", withoutLastLine(joined(standardLines())), {}, 62},
        ConfigCase{"emptyFile", "", {}, 62},
        ConfigCase{"quoteLeftOpen", withLine(2, "\"bulletin.bbs"), {QuoteLeftOpen}, 62},
        ConfigCase{"quotedPathWithComma", withLine(1, "\"toss,1.log\""), {}, 0},
        // The value that a comma or a text behind a quote pushes out of the fifteen is left.
        ConfigCase{
            "commaMovesColours", withLine(3, "1,2"), {CommaMovesValues, TextAfterLastValue}, 1},
        ConfigCase{"commaInPath",
                   withLine(1, "toss,1.log"),
                   {CommaMovesValues, TextAfterLastValue, ColourNotHexDigit},
                   53},
        ConfigCase{"textBehindQuote",
                   withLine(3, "\"1\"X"),
                   {TextBehindQuote, TextAfterLastValue, ColourNotHexDigit},
                   1},
        ConfigCase{"quoteRunsOverLines",
                   withLine(3, "\"1") + "\"\r\n",
                   {QuoteLeftOpen, ColourNotHexDigit},
                   62},
        ConfigCase{"trailingSpacesInColour", withLine(3, "1  "), {TrailingSpaces}, 1},
        ConfigCase{"trailingSpaceInPath", withLine(1, "toss.log "), {TrailingSpaces}, 53},
        ConfigCase{"leadingSpacesAreDropped", withLine(5, "   3"), {}, 0},
        ConfigCase{"sixteenLines", joined(standardLines()) + "E\r\n", {TextAfterLastValue}, 1},
        ConfigCase{"blankLinesAtTheEnd", joined(standardLines()) + "\r\n  \r\n", {}, 0},
        ConfigCase{"byteOrderMark", "\xEF\xBB\xBF" + joined(standardLines()), {ByteOrderMark}, 53},
        ConfigCase{"dosLogPath", withLine(1, "C:\\QX\\QX.LOG"), {PathWrittenAsOnDos}, 53},
        ConfigCase{"dosBulletinPath", withLine(2, "C:\\PCB\\GEN\\BLT1"), {PathWrittenAsOnDos}, 1},
        ConfigCase{"backslashesAlone", withLine(2, "GEN\\BLT1"), {PathWrittenAsOnDos}, 1},
        ConfigCase{"driveLetterAlone", withLine(2, "c:blt1"), {PathWrittenAsOnDos}, 1},
        ConfigCase{"colonLaterInAName", withLine(2, "news:2.bbs"), {}, 0},
        ConfigCase{"reservedDeviceIsNoDrive", withLine(2, "LPT1:"), {}, 54}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(ConfigurationCheck, KeepsTheValuesReadBeforeTheFailureAndTheRunsReport) {
  MemoryFileSystem files = filesWithConfig(withLine(2, "\"bulletin.bbs"));
  CheckReport report = check(files).report;
  ASSERT_TRUE(report.configFailure);
  EXPECT_EQ(report.configFailure->programPosition(), 309u);
  EXPECT_EQ(report.valuesRead, 2u);
  // Both paths were read, yet neither is judged: the run would have stopped before opening them.
  EXPECT_FALSE(report.log);
  EXPECT_FALSE(report.bulletin);

  std::ostringstream out;
  printReport(report, out);
  EXPECT_NE(out.str().find("   1  logPath               \"toss.log\"\n"), std::string::npos);
  // The CR LF pairs swallowed by the quote are shown as ^M^J, which lets a reader see where the
  // value ran over the line ends.
  EXPECT_NE(out.str().find("   2  bulletinPath          \"bulletin.bbs^M^J1^M^J2^M^J"),
            std::string::npos);
  EXPECT_NE(out.str().find("   3  separatorColour       (not read)\n"), std::string::npos);
  // The hint names the value at which the open quote makes the reading go wrong, not the value
  // that holds the quote.
  EXPECT_NE(out.str().find("where value 3, separatorColour, should begin"), std::string::npos);
  // The report gives the run's own message with its position and, separately, the same error in
  // words.
  EXPECT_NE(out.str().find("A run reports: Error 62 at pgm-ctr: 309\n"), std::string::npos);
  EXPECT_NE(out.str().find("A run would stop with Error 62: input past end of file"),
            std::string::npos);
}

// Nothing is in memory, so the first step already fails. The report must hold both the reason in
// words and the line a run would print, with its own position.
TEST(ConfigurationCheck, SaysWhyWhenThereIsNoConfigurationFile) {
  MemoryFileSystem files;
  CheckReport report = check(files).report;
  EXPECT_EQ(report.exitStatus(), 53);
  std::ostringstream out;
  printReport(report, out);
  EXPECT_NE(out.str().find("cannot be read: Error 53: file not found.\n"), std::string::npos);
  EXPECT_NE(out.str().find("A run reports: Error 53 at pgm-ctr: 265\n"), std::string::npos);
}

// Two paths, what the check finds out about each, and the status that follows from both.
struct PathsCase {
  const char* name;
  std::string logPath;
  std::string bulletinPath;
  // Without a value the memory files answer for the bulletin; with one, it is placed in the
  // probe's table under the bulletin's path.
  std::optional<Probed> bulletinProbe;
  LogKind log;
  // 0 stands for no failure, as it does for the bulletin's error below.
  int logError;
  BulletinKind bulletin;
  int bulletinError;
  // Follows the order of the run: the log is opened, then the bulletin, then the first line is
  // read. With "KYBD:" as the log, which fails at reading with 54, a bulletin refused with 76
  // comes first and gives 76. With a missing log, 53 comes before that same 76.
  int exitStatus;
};

void PrintTo(const PathsCase& c, std::ostream* out) {
  *out << c.name;
}

class LogAndBulletin : public ::testing::TestWithParam<PathsCase> {};

// Sets up one set of files for all cases, with each kind of log or bulletin the table names, and
// lets the case choose among them by path.
TEST_P(LogAndBulletin, AreJudgedAsTheRunsOpeningStepsWouldJudgeThem) {
  std::vector<std::string> lines = standardLines();
  lines[0] = GetParam().logPath;
  lines[1] = GetParam().bulletinPath;
  MemoryFileSystem files = filesWithConfig(joined(lines));
  // The end-of-file byte alone: the file exists and is not empty, but there is no line before the
  // mark.
  files.files["empty.log"] = "\x1a";
  // The device needs both an entry among the files and its mark as a character device; the pipe
  // below is set up in the same way.
  files.files["/dev/ttyS9"] = "";
  files.characterDevices.insert("/dev/ttyS9");
  files.files["fifo.log"] = "never read";
  files.pipes.insert("fifo.log");
  // Listed as a block device without contents, since its opening is refused with 54 and nothing is
  // read from it.
  files.blockDevices.insert("/dev/sdb");
  // Lets a missing file in an existing directory be told from a missing directory: "logs/none.log"
  // gives 53, "nodir/toss.log" gives 76.
  files.directories.insert("logs");
  // Ends with the end-of-file byte, which must not keep the bulletin from counting as one that can
  // be appended to.
  files.files["old.bbs"] = "Old news\r\n\x1a";
  ProbeStandIn probe(files);
  // An entry is made for the bulletin's path alone, so the log is judged from the memory files in
  // these cases.
  if (GetParam().bulletinProbe) probe.answers[GetParam().bulletinPath] = *GetParam().bulletinProbe;

  Checked checked = check(files, probe);

  // Both parts are dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(checked.report.log);
  ASSERT_TRUE(checked.report.bulletin);
  // Turns a missing failure into 0, so that the table can state errors as plain numbers.
  auto errorOf = [](const std::optional<StepFailure>& failure) {
    return failure ? failure->errorNumber : 0;
  };
  EXPECT_EQ(checked.report.log->kind, GetParam().log);
  EXPECT_EQ(errorOf(checked.report.log->failure), GetParam().logError);
  EXPECT_EQ(checked.report.bulletin->kind, GetParam().bulletin);
  EXPECT_EQ(errorOf(checked.report.bulletin->openFailure), GetParam().bulletinError);
  EXPECT_EQ(checked.report.exitStatus(), GetParam().exitStatus);
  EXPECT_TRUE(checked.filesUnchanged);
  EXPECT_EQ(checked.handlesLeftOpen, 0u);
  EXPECT_EQ(std::count_if(checked.calls.begin(), checked.calls.end(), changesSomething), 0);
}

// The refusal is the same access denied that gives 75 on its own. The device error set on top of
// it makes the result 70, which keeps the two causes apart.
Probed writeProtected() {
  Probed refused = Probed::refusal(platform::os_error::kAccessDenied);
  refused.deviceError = platform::device_error::kWriteProtected;
  return refused;
}

using enum LogKind;
using enum BulletinKind;

// The last three columns before the status belong to the bulletin and the log, each as a kind with
// its error. The same path for both gives IsTheLog with 70, although the file by itself could be
// read. A terminal as the log is left unread without a warning, while a pipe brings one and so
// ends with 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogAndBulletin,
    ::testing::Values(PathsCase{"bothFine", "toss.log", "bulletin.bbs", std::nullopt, CanBeRead, 0,
                                WouldBeCreated, 0, 0},
                      PathsCase{"existingBulletin", "toss.log", "old.bbs", std::nullopt, CanBeRead,
                                0, CanBeAppendedTo, 0, 0},
                      PathsCase{"emptyLog", "empty.log", "bulletin.bbs", std::nullopt, HoldsNoLine,
                                0, WouldBeCreated, 0, 0},
                      PathsCase{"logMissing", "none.log", "bulletin.bbs", std::nullopt,
                                CannotBeOpened, 53, WouldBeCreated, 0, 53},
                      PathsCase{"logDirectoryMissing", "nodir/toss.log", "bulletin.bbs",
                                std::nullopt, CannotBeOpened, 76, WouldBeCreated, 0, 76},
                      PathsCase{"logInExistingDirectory", "logs/none.log", "b.bbs", std::nullopt,
                                CannotBeOpened, 53, WouldBeCreated, 0, 53},
                      PathsCase{"emptyLogPath", "", "bulletin.bbs", std::nullopt, CannotBeOpened,
                                64, WouldBeCreated, 0, 64},
                      PathsCase{"logOutputOnlyDevice", "NULL:", "bulletin.bbs", std::nullopt,
                                CannotBeOpened, 54, WouldBeCreated, 0, 54},
                      PathsCase{"logIsATerminal", "/dev/ttyS9", "bulletin.bbs", std::nullopt,
                                LeftUnread, 0, WouldBeCreated, 0, 0},
                      PathsCase{"keyboardLogFailsAtTheFirstLine", "kybd:", "b.bbs", std::nullopt,
                                CannotBeRead, 54, WouldBeCreated, 0, 54},
                      PathsCase{"bulletinOpensBeforeTheFirstLine", "KYBD:", "b.bbs",
                                Probed::refusal(platform::os_error::kPathNotFound), CannotBeRead,
                                54, CannotBeAppendedTo, 76, 76},
                      PathsCase{"logFailsBeforeTheBulletin", "none.log", "b.bbs",
                                Probed::refusal(platform::os_error::kPathNotFound), CannotBeOpened,
                                53, CannotBeAppendedTo, 76, 53},
                      PathsCase{"bulletinWildcard", "toss.log", "bull?.bbs", std::nullopt,
                                CanBeRead, 0, CannotBeAppendedTo, 64, 64},
                      PathsCase{"bulletinReservedDevice", "toss.log", "lpt1:", std::nullopt,
                                CanBeRead, 0, CannotBeAppendedTo, 54, 54},
                      PathsCase{"bulletinAccessDenied", "toss.log", "b.bbs",
                                Probed::refusal(platform::os_error::kAccessDenied), CanBeRead, 0,
                                CannotBeAppendedTo, 75, 75},
                      PathsCase{"bulletinOnWriteProtectedDisk", "toss.log", "b.bbs",
                                writeProtected(), CanBeRead, 0, CannotBeAppendedTo, 70, 70},
                      PathsCase{"bulletinCharacterDevice", "toss.log", "b.bbs",
                                probed(DeviceKind::CharacterDevice), CanBeRead, 0,
                                CannotBeAppendedTo, 54, 54},
                      PathsCase{"bulletinPipe", "toss.log", "b.bbs", probed(DeviceKind::Pipe),
                                CanBeRead, 0, CannotBeAppendedTo, 75, 75},
                      PathsCase{"bulletinIsTheLog", "toss.log", "toss.log", std::nullopt, CanBeRead,
                                0, IsTheLog, 70, 70},
                      PathsCase{"bulletinBlockDevice", "toss.log", "b.bbs",
                                probed(DeviceKind::BlockDevice), CanBeRead, 0, CannotBeAppendedTo,
                                54, 54},
                      PathsCase{"logIsABlockDevice", "/dev/sdb", "b.bbs", std::nullopt,
                                CannotBeOpened, 54, WouldBeCreated, 0, 54},
                      // Its opening waits for a writer, which gets a warning.
                      PathsCase{"logIsAPipe", "fifo.log", "b.bbs", std::nullopt, NamedPipe, 0,
                                WouldBeCreated, 0, 1}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The file is there in lower case alone, so the run still fails with 53. The report adds the
// directory that was searched and the name found, which is what the reader needs to correct it.
TEST(ConfigurationCheck, SaysWhereItLookedAndNamesAFileThatDiffersOnlyInCase) {
  MemoryFileSystem files;
  files.files["parmoden.cfg"] = joined(standardLines());
  CheckReport report = check(files).report;
  EXPECT_EQ(report.exitStatus(), 53);
  std::ostringstream out;
  printReport(report, out);
  EXPECT_NE(out.str().find("It was looked for in /bbs.\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("There is \"parmoden.cfg\", but names are case-sensitive"),
            std::string::npos);
}

// The run gives such a log one bulletin row, or stops with 15 once the row is too long.
TEST(ConfigurationCheck, WarnsAboutALogWithoutCrLineEnds) {
  // A log and the warnings it brings, with a configuration that is in order.
  struct Case {
    const char* name;
    std::string log;
    std::vector<WarningKind> warnings;
    int exitStatus;
  };
  // One CR LF anywhere in front is enough to pass: the log whose last line has no line end gives
  // no warning. With LF alone the log is one line, 40,001 bytes in the last case; that is past
  // 32,750, so the run's error 15 is reported in place of the warning.
  for (const Case& c : {Case{"crLf", "Quillex Started\r\nNetmail\r\n", {}, 0},
                        Case{"lastLineWithoutLineEnd", "Quillex Started\r\nNetmail", {}, 0},
                        Case{"lfLineEnds", "Quillex Started\nNetmail\n", {LogLineFeedLineEnds}, 1},
                        Case{"noLineEnd", "Quillex Started", {LogWithoutLineEnd}, 1},
                        Case{"longLfLog", std::string(40000, 'a') + "\n", {}, 15}}) {
    MemoryFileSystem files = filesWithConfig(joined(standardLines()));
    // Replaces the log that filesWithConfig() put there.
    files.files["toss.log"] = c.log;
    Checked checked = check(files);
    EXPECT_EQ(kindsOf(checked.report.warnings), c.warnings) << c.name;
    EXPECT_EQ(checked.report.exitStatus(), c.exitStatus) << c.name;
    EXPECT_EQ(checked.handlesLeftOpen, 0u) << c.name;
  }
}

// A run's opening of a named pipe waits until a program opens it for writing, with no bound.
TEST(ConfigurationCheck, WarnsThatARunWaitsForTheWriterOfANamedPipe) {
  // A log path with the kind and the warnings expected for it.
  struct Case {
    const char* name;
    std::string logPath;
    std::vector<WarningKind> warnings;
    LogKind log;
  };
  // A pipe and a terminal are both left unread, but the pipe alone brings a warning. The pair
  // keeps the warning from spreading to devices in general.
  for (const Case& c : {Case{"namedPipe", "fifo.log", {LogIsANamedPipe}, LogKind::NamedPipe},
                        Case{"terminal", "/dev/ttyS9", {}, LogKind::LeftUnread}}) {
    std::vector<std::string> lines = standardLines();
    lines[0] = c.logPath;
    MemoryFileSystem files = filesWithConfig(joined(lines));
    files.files["fifo.log"] = "never read";
    files.pipes.insert("fifo.log");
    files.characterDevices.insert("/dev/ttyS9");
    CheckReport report = check(files).report;
    EXPECT_EQ(kindsOf(report.warnings), c.warnings) << c.name;
    ASSERT_TRUE(report.log) << c.name;
    EXPECT_EQ(report.log->kind, c.log) << c.name;
    // Waiting is no error: the check must not record a failure for a log it chose not to open.
    EXPECT_FALSE(report.log->failure) << c.name;
  }
}

// Where the permission bits would let the open through, the rule that refused it is named.
TEST(ConfigurationCheck, NamesTheSharedDirectoryRuleThatRefusedAnOpen) {
  MemoryFileSystem files = filesWithConfig(joined(standardLines()));
  ProbeStandIn probe(files);
  // The refusal carries three things: the error number the run reports, the system call with its
  // errno, and the rule behind it. The expected text uses all of them.
  probe.answers["bulletin.bbs"] =
      Probed::refusal(platform::os_error::kAccessDenied,
                      platform::SystemCause(platform::SystemCall::Open, EACCES,
                                            platform::OpenRule::FileOfAnotherUser));
  CheckReport report = check(files, probe).report;
  // Naming the rule adds words and leaves the number alone; it stays 75, as for any denied access.
  EXPECT_EQ(report.exitStatus(), 75);
  std::ostringstream out;
  printReport(report, out);
  // The rule follows the system's own message within the same brackets, so the reader does not
  // take the permission bits for the cause.
  EXPECT_NE(out.str().find("(open: Permission denied; a file in a sticky, world-writable "
                           "directory is written only when the directory's owner or this user "
                           "owns it)\n"),
            std::string::npos)
      << out.str();
}

// With the event script's options the check takes the whole run: the lines are appended in
// memory, so the trim counts them, and nothing on disk changes, as in any other check.
TEST(ConfigurationCheck, TakesTheWholeRunWithTheEventScriptsOptionsAndChangesNothing) {
  // The bulletin holds two runs and the log adds a third. Keeping 2 must therefore drop 1, a count
  // that comes out right only if the log's lines are counted along with those already there.
  MemoryFileSystem files = filesWithConfig(joined(standardLines()));
  files.files["toss.log"] = "Quillex Started at 21:05:33 on 03-14-96\r\nNetmail\r\n";
  files.files["bulletin.bbs"] = "Header\r\nQuillex Started at 1\r\nQuillex Started at 2\r\n";
  const std::map<std::string, std::string> before = files.files;
  ProbeStandIn probe(files);
  MemoryTerminal terminal(files);
  CheckReport report =
      checkConfiguration(files, terminal, probe, {.exactlyOnce = true, .keepRuns = 2});

  EXPECT_EQ(files.files, before);
  EXPECT_EQ(files.openHandleCount(), 0u);
  EXPECT_EQ(std::count_if(files.calls.begin(), files.calls.end(), changesSomething), 0);
  ASSERT_TRUE(report.laterSteps);
  // Both lines of the log count here, the run's start line and the row after it, whereas the trim
  // counts start lines.
  EXPECT_EQ(report.laterSteps->linesAppended, 2u);
  ASSERT_TRUE(report.laterSteps->runs);
  EXPECT_EQ(report.laterSteps->runs->kept, 2u);
  EXPECT_EQ(report.laterSteps->runs->dropped, 1u);
  EXPECT_EQ(report.laterSteps->linesKind, LinesKind::Appended);
  EXPECT_EQ(report.laterSteps->trimKind, TrimKind::DropsRuns);
  EXPECT_EQ(report.exitStatus(), 0);

  // A record that cannot be renamed into place stops every run at 1880; the journal, renamed into
  // place too, is refused before it.
  probe.answers.clear();
  // Refuses each renaming into place from here on, which affects the journal as well as the
  // record.
  files.refusedKind = testing::CallKind::ProbeReplace;
  // Uses the same files again; the first check left them as they were, so nothing has to be set up
  // anew.
  report = checkConfiguration(files, terminal, probe, {.exactlyOnce = true});
  ASSERT_TRUE(report.laterSteps && report.laterSteps->record);
  // The journal's refusal decides the kind for the lines, because a run meets it before the
  // record. The record's own failure is still told, with its own position, in the next comparison.
  EXPECT_EQ(report.laterSteps->linesKind, LinesKind::JournalCannotBeWritten);
  EXPECT_EQ(report.laterSteps->record->position, failure::position::kCommitRun);
  EXPECT_EQ(report.exitStatus(), 75);
  EXPECT_EQ(files.files, before);
}

// The number of the call that writes the bulletin a few items after the journal is written.
std::size_t callAfterTheJournal(MemoryFileSystem files) {
  testing::RecordingConsole console;
  // A complete run on the copy passed by value, so the caller's files stay as they were. It must
  // end with 0, or its list of calls would not show where to cut a run on the same files.
  EXPECT_EQ(runInMemory(files, console, {.exactlyOnce = true}), 0);
  bool journalWritten = false;
  for (std::size_t index = 0; index < files.calls.size(); ++index) {
    const testing::Call& call = files.calls[index];
    // Compares the beginning of the path, so a journal first created under a longer name counts as
    // well.
    if (call.kind == testing::CallKind::Create && call.path.starts_with("bulletin.bbs-journal"))
      journalWritten = true;
    // Bulletin writes before the journal exists are passed over; a cut there would leave nothing
    // to put back.
    if (journalWritten && call.kind == testing::CallKind::Write && call.file == "bulletin.bbs")
      return index + 1 + 4;
  }
  // Marks the test as failed but still returns, since the function has to give the caller a
  // number.
  ADD_FAILURE() << "no write behind the journal";
  return 0;
}

// A run killed with its journal left: the run under --exactly-once puts the bulletin back before
// it appends, so the trim counts the runs of the bulletin as it was; a run without the option
// refuses to trim while the journal waits. The check takes the put-back in memory too.
TEST(ConfigurationCheck, PutsBackACutOffRunInMemoryBeforeTheTrimCountsTheRuns) {
  MemoryFileSystem files = filesWithConfig(joined(standardLines()));
  // Two runs in the log and one in the bulletin make three after the put-back, so keeping 1 drops
  // 2. Had the killed run's start line stayed in, the count would be four and 3 would be dropped.
  files.files["toss.log"] =
      "Quillex Started at 21:05:33 on 03-14-96\r\nNetmail\r\n"
      "Quillex Started at 03:00:12 on 03-15-96\r\nNetmail\r\n";
  files.files["bulletin.bbs"] = "Quillex Started at 1\r\n";
  // The call number is found on a copy that has no fault set, and then used to kill the real run
  // at that same call.
  files.injected = {callAfterTheJournal(files), MemoryFileSystem::Fault::Kill, 0};
  testing::RecordingConsole console;
  EXPECT_THROW(runInMemory(files, console, {.exactlyOnce = true}), MemoryFileSystem::Killed);
  // Makes the files usable again while keeping the contents as the kill left them. The fault goes
  // too, so that it cannot strike during the checks.
  files.killed = false;
  files.injected.reset();
  // Shows that the kill came between the journal's writing and its removal. Without a journal the
  // rest of the test would prove nothing.
  ASSERT_TRUE(files.files.contains("bulletin.bbs-journal"));
  // Taken after the kill: the state that must survive both checks is the damaged one, journal
  // included.
  const std::map<std::string, std::string> before = files.files;

  ProbeStandIn probe(files);
  MemoryTerminal terminal(files);
  CheckReport report =
      checkConfiguration(files, terminal, probe, {.exactlyOnce = true, .keepRuns = 1});
  ASSERT_TRUE(report.exactlyOnce && report.exactlyOnce->journal);
  // The check must recognise the journal as a run to undo, and not just as a file that is there.
  EXPECT_EQ(report.exactlyOnce->journal->state, once::JournalFinding::State::RunToPutBack);
  ASSERT_TRUE(report.laterSteps && report.laterSteps->runs);
  EXPECT_EQ(report.laterSteps->runs->kept, 1u) << "the killed run's start line counted";
  EXPECT_EQ(report.laterSteps->runs->dropped, 2u);
  EXPECT_EQ(report.laterSteps->trimKind, TrimKind::DropsRuns);
  EXPECT_EQ(report.exitStatus(), 0);

  // The same files without exactlyOnce: the journal is still there, because the first check put
  // the bulletin back in memory and not on disk.
  report = checkConfiguration(files, terminal, probe, {.keepRuns = 1});
  ASSERT_TRUE(report.laterSteps && report.laterSteps->trim);
  EXPECT_EQ(report.laterSteps->trimKind, TrimKind::JournalWaits);
  EXPECT_EQ(report.laterSteps->trim->rule, failure::RunRule::JournalWaits);
  // The waiting journal is the first thing that stops this run, so the status is the trim's own
  // error number.
  EXPECT_EQ(report.exitStatus(), report.laterSteps->trim->errorNumber);
  EXPECT_EQ(files.files, before);
}

// Under the event script's options the rest of the run is taken too; what it meets is told by the
// lines' kind and the trim's, each step taken even when one before it failed.
TEST(ConfigurationCheck, TellsWhatTheRestOfTheRunMeetsInItsLinesAndItsTrim) {
  using testing::CallKind;
  // A log, the run's options and one kind of call to refuse, with the findings for the lines and
  // for the trim.
  struct Case {
    const char* name;
    std::string log;
    run::RunOptions options;
    // The kind of call that the memory files turn down for the whole case; without a value none is
    // refused.
    std::optional<CallKind> refused;
    LinesKind lines;
    TrimKind trim;
    int exitStatus;
  };
  // The bulletin starts with one run. A log with one more makes two, so keeping 2 drops none and
  // keeping 1 drops one; a log with no line leaves one. The 40,000-byte line comes second, behind
  // a good first line, so that the run gets past its opening steps and stops with 15 while
  // appending. A failure among the lines means that the trim is not reached.
  for (const Case& c : {
           Case{"noNewLine",
                "\x1a",
                {.exactlyOnce = true, .keepRuns = 1},
                std::nullopt,
                LinesKind::NoNewLine,
                TrimKind::DropsNone,
                0},
           Case{"keepsEveryRun",
                kRunStart,
                {.keepRuns = 2},
                std::nullopt,
                LinesKind::Appended,
                TrimKind::DropsNone,
                0},
           Case{"dropsARun",
                kRunStart,
                {.keepRuns = 1},
                std::nullopt,
                LinesKind::Appended,
                TrimKind::DropsRuns,
                0},
           Case{"journalRefused",
                kRunStart,
                {.exactlyOnce = true, .keepRuns = 1},
                CallKind::ProbeCreate,
                LinesKind::JournalCannotBeWritten,
                TrimKind::RunStopsBefore,
                75},
           Case{"longLineAfterTheFirst",
                kRunStart + std::string(40000, 'a') + "\r\n",
                {.keepRuns = 1},
                std::nullopt,
                LinesKind::LineStopsTheRun,
                TrimKind::RunStopsBefore,
                15},
           Case{"newBulletinRefused",
                kRunStart,
                {.keepRuns = 1},
                CallKind::ProbeCreateLike,
                LinesKind::Appended,
                TrimKind::CannotDrop,
                75},
       }) {
    MemoryFileSystem files = filesWithConfig(joined(standardLines()));
    files.files["toss.log"] = c.log;
    // The bulletin exists beforehand, so a refused ProbeCreate strikes the journal and not the
    // creation of the bulletin.
    files.files["bulletin.bbs"] = "Header\r\nQuillex Started at 1\r\n";
    files.refusedKind = c.refused;
    const std::map<std::string, std::string> before = files.files;
    ProbeStandIn probe(files);
    MemoryTerminal terminal(files);
    CheckReport report = checkConfiguration(files, terminal, probe, c.options);
    // The later steps must be reported in the failing cases too, since their kinds are what tells
    // where the run stops.
    ASSERT_TRUE(report.laterSteps) << c.name;
    EXPECT_EQ(report.laterSteps->linesKind, c.lines) << c.name;
    EXPECT_EQ(report.laterSteps->trimKind, c.trim) << c.name;
    EXPECT_EQ(report.exitStatus(), c.exitStatus) << c.name;
    EXPECT_EQ(files.files, before) << c.name;
  }
}

// A journal or a record that a run cannot trust stops the run at the step behind the bulletin's
// opening; the check tells the same step, rule and number as the run reports.
TEST(ConfigurationCheck, RefusesAJournalOrARecordAtTheRunsOwnStep) {
  // The file to spoil and the rule its refusal must name.
  struct Case {
    std::string file;
    failure::RunRule rule;
  };
  // The journal's name is the bulletin's with a suffix behind it; the record has a fixed name of
  // its own.
  for (const Case& c :
       {Case{"bulletin.bbs" + std::string(once::kJournalSuffix), failure::RunRule::DamagedJournal},
        Case{once::kRecordName, failure::RunRule::DamagedRecord}}) {
    MemoryFileSystem files = filesWithConfig(joined(standardLines()));
    files.files["bulletin.bbs"] = "Old news\r\n";
    // Plain text that cannot pass for a complete journal or record.
    files.files[c.file] = "not a whole file";
    ProbeStandIn probe(files);
    MemoryTerminal terminal(files);
    CheckReport report = checkConfiguration(files, terminal, probe, {.exactlyOnce = true});
    ASSERT_TRUE(report.exactlyOnce) << c.file;
    // The two refusals are stored in separate fields. Both have the same type, so the reference
    // binds to the field in the report and no copy is made.
    const std::optional<StepFailure>& refused = c.rule == failure::RunRule::DamagedJournal
                                                    ? report.exactlyOnce->journalFailure
                                                    : report.exactlyOnce->recordFailure;
    ASSERT_TRUE(refused) << c.file;
    EXPECT_EQ(refused->rule, c.rule) << c.file;

    testing::RecordingConsole console;
    RecordingTerminationGuard termination;
    // The real run takes the same files after the check, which is possible because the check
    // leaves them as they are. Its status and report then serve as the expected result.
    const int runStatus =
        run::runProgram(files, terminal, termination, console, {.exactlyOnce = true});
    // The report's first entry is read below, so there must be exactly one before going on.
    ASSERT_EQ(console.reports.size(), 1u) << c.file;
    EXPECT_EQ(report.exitStatus(), runStatus) << c.file;
    EXPECT_EQ(refused->position, failure::position::kResumeLog) << c.file;
    // Compares the position with the text the run printed, so the check and the run cannot drift
    // apart without being noticed.
    EXPECT_NE(console.reports[0].find(" at pgm-ctr: " + std::to_string(refused->position)),
              std::string::npos)
        << console.reports[0];
  }
}

// A missing bulletin is created, not appended to; a link to nowhere is not followed to create one.
TEST(ConfigurationCheck, TellsWhyABulletinCannotBeCreatedOrAppendedTo) {
  using platform::Done;
  using platform::SystemCall;
  // A bulletin path and, if needed, the answer to the question whether it could be created.
  struct Case {
    const char* name;
    std::string bulletinPath;
    // Without a value the memory files answer, which is enough for the read-only bulletin and the
    // missing directory.
    std::optional<platform::OsResult<Done>> creation;
    BulletinKind kind;
    int errorNumber;
  };
  // The kinds differ where the numbers do not: three of the four cases end with 75. A creation
  // refused because the name exists, for a file just found missing, points to a link whose target
  // is not there. A missing directory gives 76 and is told as a failed append.
  for (const Case& c :
       {Case{"readOnlyDirectory", "b.bbs",
             platform::OsResult<Done>::refusal(platform::os_error::kAccessDenied,
                                               {SystemCall::Open, EACCES}),
             BulletinKind::CannotBeCreated, 75},
        Case{"linkToAMissingFile", "b.bbs",
             platform::OsResult<Done>::refusal(platform::os_error::kFileExists,
                                               {SystemCall::Open, EEXIST}),
             BulletinKind::LinkToMissingFile, 75},
        Case{"readOnlyBulletin", "old.bbs", std::nullopt, BulletinKind::CannotBeAppendedTo, 75},
        Case{"missingDirectory", "nodir/b.bbs", std::nullopt, BulletinKind::CannotBeAppendedTo,
             76}}) {
    MemoryFileSystem files = filesWithConfig(withLine(2, c.bulletinPath));
    files.files["old.bbs"] = "Old news\r\n";
    // Concerns the one case that names old.bbs; the others ask for paths that do not exist.
    files.readOnly.insert("old.bbs");
    ProbeStandIn probe(files);
    if (c.creation) probe.createAnswers[c.bulletinPath] = *c.creation;
    CheckReport report = check(files, probe).report;
    ASSERT_TRUE(report.bulletin && report.bulletin->openFailure) << c.name;
    EXPECT_EQ(report.bulletin->kind, c.kind) << c.name;
    EXPECT_EQ(report.bulletin->openFailure->errorNumber, c.errorNumber) << c.name;
    EXPECT_EQ(report.exitStatus(), c.errorNumber) << c.name;
  }
}

// The words of representative findings, each a whole line of the report; the other tests compare
// kinds. The figures in them come from the run's own constants.
TEST(ConfigurationCheck, WordsRepresentativeFindingsAsTheSysopReadsThem) {
  using platform::Done;
  using testing::CallKind;
  const std::string twoRuns = "Quillex Started at 1\r\nQuillex Started at 2\r\n";
  // The two refusals differ in the system's error. EACCES is shown to the reader as "Permission
  // denied", while EEXIST leads to the words about a symbolic link.
  const auto refusedCreation = platform::OsResult<Done>::refusal(
      platform::os_error::kAccessDenied, {platform::SystemCall::Open, EACCES});
  const auto nameTaken = platform::OsResult<Done>::refusal(platform::os_error::kFileExists,
                                                           {platform::SystemCall::Open, EEXIST});
  // All that a finding can depend on, followed by the one line the report must hold.
  struct Case {
    const char* name;
    std::string config;
    std::string log;
    // Without a value no bulletin exists, which differs from an empty one: the run would have to
    // create it.
    std::optional<std::string> bulletin;
    bool logIsAPipe;
    std::optional<platform::OsResult<Done>> bulletinCreation;
    std::optional<CallKind> refused;
    run::RunOptions options;
    // Written with its line end, so the match has to reach the end of the line.
    std::string line;
  };
  const std::string config = joined(standardLines());
  // The figures in the texts follow from the inputs. The LF log has two lines and gives "2 LF
  // byte(s)". Two runs in the bulletin and one in the log give "holds 3 mail runs", of which 2 are
  // kept and 1 goes. The third value has 40,000 bytes, which is over the limit of 32,750.
  for (const Case& c : std::vector<Case>{
           {"emptyLog",
            config,
            "\x1a",
            std::nullopt,
            false,
            std::nullopt,
            std::nullopt,
            {},
            "Log \"toss.log\": exists and can be read, but holds no line to translate\n"},
           {"emptyLogGetsPast",
            config,
            "\x1a",
            std::nullopt,
            false,
            std::nullopt,
            std::nullopt,
            {},
            "A run would get past its opening steps.\n"},
           {"namedPipe",
            config,
            "",
            std::nullopt,
            true,
            std::nullopt,
            std::nullopt,
            {},
            "  - the log is a named pipe: a run waits in its opening (at 551), with no time limit, "
            "until a program opens the pipe to write the log, and reads it until that program "
            "closes it; see that the mail program writes to it when parmoden runs\n"},
           {"lfLineEnds",
            config,
            "Quillex Started\nNetmail\n",
            std::nullopt,
            false,
            std::nullopt,
            std::nullopt,
            {},
            "  - the log's first line holds 2 LF byte(s) without a CR: only a CR ends a log line, "
            "so a log with LF line ends gives one bulletin row for the whole log, and a run stops "
            "with Error 15 at 629 once that is longer than 32,750 bytes; have the log written "
            "with CR LF line ends\n"},
           {"valueTooLong",
            withLine(3, std::string(40000, '1')),
            kRunStart,
            std::nullopt,
            false,
            std::nullopt,
            std::nullopt,
            {},
            "The value 3, separatorColour, is longer than 32,750 bytes.\n"},
           {"bulletinCannotBeCreated",
            config,
            kRunStart,
            std::nullopt,
            false,
            refusedCreation,
            std::nullopt,
            {},
            "Bulletin \"bulletin.bbs\": does not exist, and cannot be created, Error 75: "
            "path/file access error: access denied, or not a file that can be used (open: "
            "Permission denied)\n"},
           {"bulletinLinkToAMissingFile",
            config,
            kRunStart,
            std::nullopt,
            false,
            nameTaken,
            std::nullopt,
            {},
            "Bulletin \"bulletin.bbs\": is a symbolic link to a file that does not exist, which a "
            "run does not follow to create it, Error 75: path/file access error: access denied, "
            "or not a file that can be used\n"},
           {"dropsRuns",
            config,
            kRunStart,
            twoRuns,
            false,
            std::nullopt,
            std::nullopt,
            {.keepRuns = 2},
            "  the bulletin holds 3 mail runs with the next run's lines, so the next run keeps the "
            "last 2 and drops 1 mail run: the new bulletin \"bulletin.bbs-new\" can be made beside "
            "it with its owner, group and mode, and renamed over it\n"},
           {"trimRefused",
            config,
            kRunStart,
            twoRuns,
            false,
            std::nullopt,
            CallKind::ProbeCreateLike,
            {.keepRuns = 1},
            "  the older runs cannot be dropped, so every run stops at 1890 after its lines are "
            "in, with Error 75: path/file access error: access denied, or not a file that can be "
            "used\n"},
           {"recordRefused",
            config,
            kRunStart,
            std::nullopt,
            false,
            std::nullopt,
            CallKind::ProbeReplace,
            {.exactlyOnce = true},
            "  the record \"/bbs/PARMODEN.POS\" cannot be written and renamed into place, so every "
            "run stops at 1880 and takes its lines back out of the bulletin, with Error 75: "
            "path/file access error: access denied, or not a file that can be used\n"},
       }) {
    MemoryFileSystem files = filesWithConfig(c.config);
    files.files["toss.log"] = c.log;
    // The pipe needs its mark beside the empty contents set above; without it the path would be an
    // ordinary empty log.
    if (c.logIsAPipe) files.pipes.insert("toss.log");
    if (c.bulletin) files.files["bulletin.bbs"] = *c.bulletin;
    files.refusedKind = c.refused;
    ProbeStandIn probe(files);
    if (c.bulletinCreation) probe.createAnswers["bulletin.bbs"] = *c.bulletinCreation;
    MemoryTerminal terminal(files);
    std::ostringstream out;
    // No width is given, so the long findings are not broken and can be compared as one line.
    printReport(checkConfiguration(files, terminal, probe, c.options), out);
    // The line end put in front ties the match to the start of a line; together with the one at
    // its end, the whole line is compared.
    EXPECT_NE(out.str().find("\n" + c.line), std::string::npos) << c.name << "\n" << out.str();
  }
}

// Linux takes a DOS path for one name in the current directory; the warning says how Linux names
// the file instead.
TEST(ConfigurationCheck, SaysHowLinuxNamesAPathWrittenAsOnDos) {
  // The line to replace, the path written there and the full text of the warning.
  struct Case {
    std::size_t line;
    std::string path;
    std::string says;
  };
  // The suggested path drops the drive letter and turns each backslash into "/": "C:\QX\QX.LOG"
  // becomes "/QX/QX.LOG" and "D:BLT1" becomes "BLT1". The words also follow the value's use, since
  // a log is read and a bulletin is appended to or created.
  for (const Case& c : {
           Case{1, "C:\\QX\\QX.LOG",
                "value 1 logPath \"C:\\QX\\QX.LOG\" is written as on DOS, with a drive letter "
                "and backslashes: Linux has no drive letters and takes a backslash for a byte of "
                "a name, so a run reads one file of that whole name in the current directory; "
                "write the path as Linux names it, with \"/\" between directories, as "
                "\"/QX/QX.LOG\" if the directories of drive C: now stand under \"/\" (names are "
                "case-sensitive)"},
           Case{2, "GEN\\BLT1",
                "value 2 bulletinPath \"GEN\\BLT1\" is written as on DOS, with backslashes: "
                "Linux has no drive letters and takes a backslash for a byte of a name, so a run "
                "appends to, or creates, one file of that whole name in the current directory; "
                "write the path as Linux names it, with \"/\" between directories, as "
                "\"GEN/BLT1\" (names are case-sensitive)"},
           Case{2, "D:BLT1",
                "value 2 bulletinPath \"D:BLT1\" is written as on DOS, with a drive letter: Linux "
                "has no drive letters and takes a backslash for a byte of a name, so a run "
                "appends to, or creates, one file of that whole name in the current directory; "
                "write the path as Linux names it, with \"/\" between directories, as \"BLT1\" "
                "(names are case-sensitive)"},
       }) {
    MemoryFileSystem files = filesWithConfig(withLine(c.line, c.path));
    CheckReport report = check(files).report;
    // The text of the first warning is read next. A second warning would mean that the same path
    // was reported twice.
    ASSERT_EQ(report.warnings.size(), 1u) << c.path;
    EXPECT_EQ(report.warnings[0].text, c.says);
  }
}

// A sysop who moved his files keeps names in another case; the file that is there is named.
TEST(ConfigurationCheck, NamesALogOrABulletinThatDiffersOnlyInCase) {
  // Both paths are written in lower case while the files in memory are in upper case, with the
  // log's directory differing as well as its name.
  std::vector<std::string> lines = standardLines();
  lines[0] = "qx/qx.log";
  lines[1] = "bullet5.bbs";
  MemoryFileSystem files = filesWithConfig(joined(lines));
  // The directory has to exist under its own spelling, so that the search can go through it to the
  // log.
  files.directories.insert("QX");
  files.files["QX/QX.LOG"] = "Netmail\r\n";
  files.files["BULLET5.BBS"] = "Old news\r\n";
  CheckReport report = check(files).report;
  ASSERT_TRUE(report.log && report.bulletin);
  // The variant is the whole path as it is on disk, ready to be copied into the configuration.
  EXPECT_EQ(report.log->caseVariants, std::vector<std::string>{"QX/QX.LOG"});
  EXPECT_EQ(report.bulletin->caseVariants, std::vector<std::string>{"BULLET5.BBS"});
  // Only the bulletin gets a warning. A missing log already stops the run with an error, and the
  // hint stands beside it; a missing bulletin would simply be created under the new name, and
  // nothing else would tell.
  EXPECT_EQ(kindsOf(report.warnings),
            std::vector<WarningKind>{WarningKind::BulletinNameInAnotherCase});
  std::ostringstream out;
  printReport(report, out);
  EXPECT_NE(out.str().find("There is \"QX/QX.LOG\", but names are case-sensitive: write that "
                           "on line 1 if it is the log.\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("value 2 bulletinPath \"bullet5.bbs\" names no file, but "
                           "\"BULLET5.BBS\" differs from it only in case"),
            std::string::npos);

  // A bulletin that is there, in the case written, is appended to: nothing to say.
  files.files["bullet5.bbs"] = "";
  // The log is still missing in this check, but that is an error and not a warning, so the list is
  // empty.
  EXPECT_TRUE(check(files).report.warnings.empty());
}

// A colour value with more behind its digit still sets a colour; the caller sees the rest.
TEST(ConfigurationCheck, SaysWhatACallerSeesOfAColourThatIsNotOneDigit) {
  // "@X0" takes one digit to form a code. With this value the bulletin gets "@X09 ; separator":
  // the code ends after the 9, and the rest is shown as text.
  MemoryFileSystem files = filesWithConfig(withLine(3, "9 ; separator"));
  CheckReport report = check(files).report;
  ASSERT_EQ(kindsOf(report.warnings), std::vector<WarningKind>{WarningKind::ColourNotHexDigit});
  EXPECT_EQ(report.warnings[0].text,
            "value 3 separatorColour \"9 ; separator\" is not one upper-case hexadecimal digit: "
            "the bulletin gets \"@X09 ; separator\", which a caller sees as the colour bright "
            "blue on black (\"@X09\"), then the text \" ; separator\"");
}

// The lines broken for a terminal, joined again: a break only ever stands for a space. A line
// that begins with spaces goes on the one before it, unless it is a list item.
std::string unwrapped(const std::string& text) {
  std::string joined;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Looks for the first byte after the line end that is not a space. At the end of the text
    // there is none, and the next condition must rule that out before compare() is given the
    // position.
    std::size_t next = text.find_first_not_of(' ', at + 1);
    // A line goes on if at least one space follows the line end and no list item begins there.
    // "a\n    b" has its line end at 1 and the b at 6, so it is joined.
    bool continued = text[at] == '\n' && next != std::string::npos && next > at + 1 &&
                     text.compare(next, 2, "- ") != 0;
    if (!continued) {
      joined += text[at];
      continue;
    }
    joined += ' ';
    // The loop's own step then lands on the first byte after the spaces, so the break and the
    // indent together become the one space added above.
    at = next - 1;
  }
  return joined;
}

// On a terminal the lines fit its width, and what a run would meet is what stays on the screen.
TEST(ConfigurationCheck, PrintsForATerminalsWidthWithWhatARunMeetsLast) {
  std::vector<std::string> lines = standardLines();
  // Far wider than the 40 columns used below and without a space in it, so there is no place to
  // break it.
  lines[0] = "/bbs/mail/a-log-whose-path-is-longer-than-the-screen-is-wide/toss.log";
  // Brings one long warning, so that the report has a section of warnings to break.
  lines[2] = "9 ; separator";
  MemoryFileSystem files = filesWithConfig(joined(lines));
  CheckReport report = check(files).report;
  std::ostringstream wide;
  printReport(report, wide);
  std::ostringstream narrow;
  // The same report printed again, with the width as the sole difference, so any other change in
  // the text comes from the breaking.
  printReport(report, narrow, 40);
  const std::string text = narrow.str();

  // The list of values is not broken even when too wide, since a break inside a path could be
  // taken for part of it.
  EXPECT_NE(text.find("   1  logPath               \"" + lines[0] + "\"\n"), std::string::npos)
      << "a value stands whole on its line";
  // The line end in front makes sure that a heading is found at the start of a line, and not the
  // same word inside a finding.
  std::size_t warnings = text.find("\nWarnings:\n");
  std::size_t log = text.find("\nLog");
  std::size_t bulletin = text.find("\nBulletin");
  std::size_t result = text.find("\nA run would stop with");
  // Has to stop the test if the section is missing, because the position is used below to cut the
  // text.
  ASSERT_NE(warnings, std::string::npos);
  EXPECT_LT(warnings, log);
  EXPECT_LT(log, bulletin);
  EXPECT_LT(bulletin, result);
  // Measures from the warnings on; the list of values above them may be wider than the screen.
  std::istringstream findings(text.substr(warnings));
  for (std::string line; std::getline(findings, line);) {
    if (line.find(lines[0]) != std::string::npos) continue;  // one word wider than the screen
    EXPECT_LE(line.size(), 40u) << line;
  }
  // Both texts go through unwrapped(), because it also joins indented lines that the wide report
  // holds by itself. What is left must be equal, so breaking has neither lost nor added a word.
  EXPECT_EQ(unwrapped(text.substr(warnings)), unwrapped(wide.str().substr(warnings)));
  EXPECT_NE(wide.str().find("\nLog \"" + lines[0] + "\": cannot be opened"), std::string::npos);
}

// The length of 12 is given because the text holds a zero byte, at which a plain literal would
// end. Caret notation flips the bit 0x40: 0x0D becomes 0x4D, "M", and 0x7F becomes 0x3F, "?".
// Bytes from 0x80 up stay as they are.
TEST(VisibleBytes, ShowsControlBytesInCaretNotationAndTheByteOrderMarkByName) {
  EXPECT_EQ(visibleBytes(std::string("a\r\n\t\x1a\x00\x1f\x7f b\x80\xff", 12)),
            "a^M^J^I^Z^@^_^? b\x80\xff");
  // The quotes make trailing spaces visible, which would otherwise be lost at the end of a line.
  EXPECT_EQ(quotedVisible("7  "), "\"7  \"");
  // A terminal shows the mark as nothing; its bytes apart are no mark.
  EXPECT_EQ(quotedVisible("\xEF\xBB\xBFtoss.log"), "\"<BOM>toss.log\"");
  // A complete mark is named wherever it stands, not just at the beginning. The two bytes after it
  // are an unfinished one and pass through unchanged.
  EXPECT_EQ(visibleBytes("a\xEF\xBB\xBF\xEF\xBB"), "a<BOM>\xEF\xBB");
}

}  // namespace
}  // namespace parmoden::check
