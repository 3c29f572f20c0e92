// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <map>
#include <optional>
#include <tuple>

#include "child_process.h"

namespace parmoden::testing {
namespace {

namespace fs = std::filesystem;

// Drives the built program as a child process in throwaway directories and holds what --check says
// against what a real run does there. The two parameterized suites prepare the same situation in
// two directories, check in one and run in the other, then compare the exit statuses and a
// snapshot of the checked directory taken before and after. The other tests look for particular
// sentences in the check's output, or at the command line's answers and refusals. Cases that
// depend on file permissions switch to an unprivileged user, which needs root, and are left out
// otherwise.
constexpr uid_t kNobody = 65534;

// One mail run with CR LF line ends. The line ends matter: the same two lines with LF alone make
// the check warn, as the case logWithLfLineEnds expects.
const std::string kLog = "Quillex Started at 21:05:33 on 03-14-96\r\nNetmail\r\n";

// Every path under the directory with its type, permissions and contents.
std::map<std::string, std::string> snapshot(const fs::path& directory) {
  // A sorted map, so that two snapshots compare equal whatever order the iteration gives the
  // entries in.
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
    // The status of the entry itself, not of what a link points at. A dangling link is thus
    // described as a link; following it would only find that its target does not exist.
    fs::file_status status = entry.symlink_status();
    std::string description = std::to_string(static_cast<int>(status.type())) + " " +
                              std::to_string(static_cast<int>(status.permissions()));
    // Not `" " + readFile(...)`: g++ 12 at -O3 takes that for an overlapping copy (-Wrestrict).
    if (status.type() == fs::file_type::regular)
      description.append(" ").append(readFile(entry.path()));
    entries[fs::relative(entry.path(), directory).string()] = description;
  }
  return entries;
}

// One situation in a directory, and the exit status that both the check and the run must end with
// in it.
struct CheckCase {
  const char* name;
  // Without a value no PARMODEN.CFG is written at all, which is not the same as an empty one.
  std::optional<std::string> configFile;
  // Called when the log and the configuration are already there, so it can change their
  // permissions or add what the configuration names.
  void (*prepare)(const fs::path& directory);
  // Set where permission bits must refuse something. Root is not held back by them, so the case
  // would not end as expected for root.
  bool asNobody;
  int exitStatus;
};

// For cases in which the configuration alone makes the difference.
void nothingMore(const fs::path&) {}

// Mode 0444. In the cases that use it the file belongs to root, so nobody falls under the bits for
// others and may read it but not append.
void readOnlyBulletin(const fs::path& directory) {
  writeFile(directory / "bulletin.bbs", "Old news\r\n");
  fs::permissions(directory / "bulletin.bbs",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Mode 0755, and root's in the cases that use it: nobody may list the directory and pass through
// it, but can create no name in it.
void readOnlyDirectory(const fs::path& directory) {
  fs::create_directory(directory / "ro");
  fs::permissions(directory / "ro", fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
}

// Mode 0200 leaves a right to the owner alone, and only to write, so another user cannot read the
// log.
void unreadableLog(const fs::path& directory) {
  fs::permissions(directory / "toss.log", fs::perms::owner_write);
}

// Ends in the byte 0x1A, the end-of-file mark of DOS text files, so the case covers a bulletin
// with that mark behind its last line.
void existingBulletin(const fs::path& directory) {
  writeFile(directory / "bulletin.bbs", "Old news\r\n\x1a");
}

// The directory of the target does not exist either. The link itself does, so the name is taken
// although opening it for reading finds no file.
void danglingLinkAsBulletin(const fs::path& directory) {
  fs::create_symlink("nowhere/bulletin.bbs", directory / "bulletin.bbs");
}

// The socket's name stays behind when the socket is closed; open(2) refuses it.
void socketAsLog(const fs::path& directory) {
  // Zeroed first, so the bytes behind the copied path are zero as well.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = (directory / "toss.sock").string();
  // Strictly less, because the copy below takes size() + 1 bytes, the closing NUL included.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listening, 0);
  // Binding is what creates the name in the file system; listen() is not needed for that.
  EXPECT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(listening);
}

// Lays out the files that the cases share, then lets the case alter them. The order counts:
// prepare may change toss.log, which must exist by then.
void prepareDirectory(const fs::path& directory, const CheckCase& c) {
  fs::create_directory(directory / "adir");
  writeFile(directory / "toss.log", kLog);
  if (c.configFile) writeFile(directory / "PARMODEN.CFG", *c.configFile);
  c.prepare(directory);
  // mkdtemp() made the directory with mode 0700, which would shut nobody out before the case's own
  // obstacle is met.
  if (c.asNobody) fs::permissions(directory, fs::perms::all);
}

// Both children of a case get their options here, so the check and the run differ only in their
// directory and their arguments.
ChildOptions options(const fs::path& directory, const CheckCase& c,
                     std::vector<std::string> arguments) {
  ChildOptions childOptions = inDirectory(directory);
  childOptions.arguments = std::move(arguments);
  if (c.asNobody) childOptions.userId = kNobody;
  return childOptions;
}

void PrintTo(const CheckCase& c, std::ostream* out) {
  *out << c.name;
}

// Holds no state of its own; it only carries the case to the test body.
class CheckOption : public ::testing::TestWithParam<CheckCase> {};

// Works on two directories, since a run that goes through writes the bulletin and would spoil the
// comparison of the snapshots. The "7" before --check is an argument that is no option, and the
// check must be made all the same.
TEST_P(CheckOption, ChangesNothingAndExitsWithTheStatusOfTheRun) {
  // An ordinary user cannot change to another user id, so these cases are skipped for one rather
  // than failed.
  if (GetParam().asNobody && ::geteuid() != 0) GTEST_SKIP() << "needs root to run as nobody";
  TemporaryDirectory checked;
  TemporaryDirectory ran;
  prepareDirectory(checked.path(), GetParam());
  prepareDirectory(ran.path(), GetParam());
  // Taken after the preparation and right before the check, so a difference points to the check.
  const std::map<std::string, std::string> before = snapshot(checked.path());

  ChildOutcome check = runChild(options(checked.path(), GetParam(), {"7", "--check"}));
  ChildOutcome run = runChild(options(ran.path(), GetParam(), {}));

  EXPECT_EQ(snapshot(checked.path()), before);
  EXPECT_EQ(check.exitStatus, GetParam().exitStatus) << check.standardOutput;
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.standardError;
  EXPECT_EQ(check.standardError, "");
  // Only the opening words of the verdict are looked for, as the rest of it differs with the case.
  EXPECT_NE(check.standardOutput.find("A run would "), std::string::npos);
}

// The last value is what ties the check to the run: a missing configuration and a missing log both
// give 53, for instance, while a bulletin in a missing directory gives 76. Three cases run as
// nobody, those in which permission bits stand in the way. The lambda makes each name a part of
// the test's name, so the names must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckOption,
    ::testing::Values(
        CheckCase{"normal", configNaming("toss.log", "bulletin.bbs"), nothingMore, false, 0},
        CheckCase{"existingBulletin", configNaming("toss.log", "bulletin.bbs"), existingBulletin,
                  false, 0},
        CheckCase{"noConfig", std::nullopt, nothingMore, false, 53},
        CheckCase{"lfLineEnds", "toss.log\nbulletin.bbs\n9\n", nothingMore, false, 62},
        CheckCase{"missingLog", configNaming("none.log", "bulletin.bbs"), nothingMore, false, 53},
        CheckCase{"logIsADirectory", configNaming("adir", "bulletin.bbs"), nothingMore, false, 75},
        CheckCase{"logIsASocket", configNaming("toss.sock", "bulletin.bbs"), socketAsLog, false,
                  71},
        CheckCase{"unreadableLog", configNaming("toss.log", "bulletin.bbs"), unreadableLog, true,
                  75},
        CheckCase{"bulletinInMissingDirectory", configNaming("toss.log", "nodir/bulletin.bbs"),
                  nothingMore, false, 76},
        CheckCase{"bulletinIsADirectory", configNaming("toss.log", "adir"), nothingMore, false, 75},
        CheckCase{"bulletinIsACharacterDevice", configNaming("toss.log", "/dev/null"), nothingMore,
                  false, 54},
        CheckCase{"bulletinIsADanglingLink", configNaming("toss.log", "bulletin.bbs"),
                  danglingLinkAsBulletin, false, 75},
        CheckCase{"readOnlyBulletin", configNaming("toss.log", "bulletin.bbs"), readOnlyBulletin,
                  true, 75},
        CheckCase{"bulletinInReadOnlyDirectory", configNaming("toss.log", "ro/bulletin.bbs"),
                  readOnlyDirectory, true, 75}),
    [](const auto& test) { return std::string(test.param.name); });

// What the real file system says, in the words of the bulletin's own step.
TEST(CheckOption, SaysWhyTheBulletinCannotBeCreatedOrAppendedToAndWhose) {
  // Like CheckCase, but with the path that the configuration gives the bulletin and a text that
  // the check must print. It has no status, as each case here ends in 75.
  struct Case {
    const char* name;
    std::string bulletinPath;
    void (*prepare)(const fs::path& directory);
    bool asNobody;
    std::string says;
  };
  // The first two cases look for the reason that the step gives, the last two for the owner and
  // the mode of what refused. Those two texts begin in the middle of a path, so they need not know
  // the random name of the temporary directory.
  for (const Case& c : {Case{"danglingLink", "bulletin.bbs", danglingLinkAsBulletin, false,
                             "Bulletin \"bulletin.bbs\": is a symbolic link to a file that does "
                             "not exist, which a run does not follow to create it, Error 75: "},
                        Case{"readOnlyDirectory", "ro/bulletin.bbs", readOnlyDirectory, true,
                             "Bulletin \"ro/bulletin.bbs\": does not exist, and cannot be "
                             "created, Error 75: "},
                        // Whose file refused, and whom.
                        Case{"readOnlyBulletin", "bulletin.bbs", readOnlyBulletin, true,
                             "/bulletin.bbs\" is a file of root:root with mode -r--r--r--, and "
                             "parmoden runs as nobody (uid 65534, group "},
                        Case{"directoryOfRoot", "ro/bulletin.bbs", readOnlyDirectory, true,
                             "/ro\" is a directory of root:root with mode drwxr-xr-x, and "
                             "parmoden runs as nobody (uid 65534, group "}}) {
    if (c.asNobody && ::geteuid() != 0) continue;  // only root can become nobody
    TemporaryDirectory dir;
    // Recast as a CheckCase, so that prepareDirectory() and options() can be used unchanged.
    CheckCase prepared{c.name, configNaming("toss.log", c.bulletinPath), c.prepare, c.asNobody, 75};
    prepareDirectory(dir.path(), prepared);
    ChildOutcome check = runChild(options(dir.path(), prepared, {"--check"}));
    EXPECT_EQ(check.exitStatus, 75) << c.name;
    EXPECT_NE(check.standardOutput.find(c.says), std::string::npos) << c.name << "\n"
                                                                    << check.standardOutput;
  }
}

// The names a sysop brings from DOS: a path with a drive and backslashes, and names in capitals
// written in small letters, through a directory too.
TEST(CheckOption, NamesTheFilesThatAreThereForPathsWrittenAsOnDos) {
  TemporaryDirectory dir;
  // Both parts of the path differ in case from "qx/qx.log" in the configuration, so the check has
  // to match the directory's name before it can find the log's.
  fs::create_directories(dir / "QX");
  writeFile(dir / "QX" / "QX.LOG", kLog);
  writeFile(dir / "BLT1", "Old news\r\n");
  writeFile(dir / "PARMODEN.CFG", configNaming("qx/qx.log", "C:\\PCB\\GEN\\BLT1"));
  ChildOutcome check = runChild(ChildOptions{dir.path(), {"--check"}, {}, {}});
  EXPECT_EQ(check.exitStatus, 76);  // no directory "qx"
  EXPECT_NE(check.standardOutput.find("There is \"QX/QX.LOG\", but names are case-sensitive"),
            std::string::npos)
      << check.standardOutput;
  // On this system a backslash is an ordinary character in a name, so the whole path is one name
  // and not a drive with directories.
  EXPECT_NE(check.standardOutput.find("\"C:\\PCB\\GEN\\BLT1\" is written as on DOS"),
            std::string::npos);

  // Now the log's path is right and a run would go through, so what remains is a warning: status 1
  // instead of 76.
  writeFile(dir / "PARMODEN.CFG", configNaming("QX/QX.LOG", "blt1"));
  check = runChild(ChildOptions{dir.path(), {"--check"}, {}, {}});
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_NE(check.standardOutput.find("\"blt1\" names no file, but \"BLT1\" differs from it "
                                      "only in case"),
            std::string::npos)
      << check.standardOutput;
}

// Configurations whose run goes through but writes a wrong bulletin: a script that runs
// "parmoden --check || ..." must see them.
TEST(CheckOption, WarningsGiveExitStatusOneWhileTheRunExitsZero) {
  // The first colour takes three bytes, one character and its CR LF. What is cut off here is put
  // back below as "e" or "09" in front of the other twelve.
  const std::string colours = kExampleColours.substr(3);  // the twelve colours after the first
  // Each entry has a name, the configuration and the log. The first three differ from a good setup
  // in one line of the configuration, the last in the line ends of the log.
  for (const auto& [name, configFile, log] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"lowerCaseColour", "toss.log\r\nbulletin.bbs\r\ne\r\n" + colours, kLog},
           {"twoDigitColour", "toss.log\r\nbulletin.bbs\r\n09\r\n" + colours, kLog},
           {"commaInBulletinPath", "toss.log\r\nbul,5.bbs\r\n" + kExampleColours, kLog},
           {"logWithLfLineEnds", configNaming("toss.log", "bulletin.bbs"),
            "Quillex Started at 21:05:33 on 03-14-96\nNetmail\n"}}) {
    TemporaryDirectory dir;
    writeFile(dir / "PARMODEN.CFG", configFile);
    writeFile(dir / "toss.log", log);
    ChildOutcome check = runChild(ChildOptions{dir.path(), {"--check"}, {}, {}});
    EXPECT_EQ(check.exitStatus, 1) << name << "\n" << check.standardOutput;
    EXPECT_NE(check.standardOutput.find("Warnings:"), std::string::npos) << name;
    // The run's own status gives a script no sign of the trouble; the check's 1 does. The check
    // goes first, before the run has written a bulletin.
    EXPECT_EQ(runChild(inDirectory(dir.path())).exitStatus, 0) << name;
  }
}

// A check never opens a pipe, so it cannot wait for a writer as a run does; it says that a run
// would. Of a configuration in a pipe it knows no value, and says so instead of reporting them
// missing; of a log in a pipe, what the lines will be, and so takes no step behind them.
TEST(CheckOption, NamedPipeAsTheLogOrTheConfigurationGetsAWarningAndNoWait) {
  // The member pipe names the file that a named pipe replaces, and each text in says must appear
  // in the check's output.
  struct Case {
    std::string pipe;
    std::vector<std::string> arguments;
    std::vector<std::string> says;
  };
  // The first two cases share the log as the pipe and differ in the options. The third leaves the
  // log an ordinary file and makes the configuration the pipe.
  for (const Case& c :
       {Case{"toss.log",
             {"--check"},
             {"Log \"toss.log\": is a named pipe",
              "a run waits in its opening (at 551), with no time limit"}},
        Case{
            "toss.log",
            {"--check", "--exactly-once", "--keep-runs", "2"},
            {"a run waits in its opening (at 551)", "A run would get past its opening steps, but"}},
        Case{"PARMODEN.CFG",
             {"--check"},
             {"PARMODEN.CFG is a named pipe, which a check does not open: a run waits in its "
              "opening (at 265), with no time limit"}}}) {
    TemporaryDirectory dir;
    writeFile(dir / "PARMODEN.CFG", configNaming("toss.log", "bulletin.bbs"));
    writeFile(dir / "toss.log", kLog);
    // The ordinary file goes first, as mkfifo() fails on a name that exists. Nothing here opens
    // the pipe for writing, so a plain open for reading would wait without end.
    fs::remove(dir / c.pipe);
    ASSERT_EQ(::mkfifo((dir / c.pipe).c_str(), 0600), 0);
    ChildOptions options = inDirectory(dir.path());
    options.arguments = c.arguments;
    // Should the check open the pipe after all, the alarm ends it after a minute, and the test
    // sees a signal instead of hanging with it.
    options.hangGuardSeconds = 60;

    ChildOutcome check = runChild(options);

    EXPECT_EQ(check.terminatingSignal, 0) << "the check waited on " << c.pipe;
    EXPECT_EQ(check.exitStatus, 1) << check.standardOutput;
    // Nothing was read from the pipe, so the check must not speak of values or lines that are
    // missing.
    EXPECT_EQ(check.standardOutput.find("Error 62"), std::string::npos) << check.standardOutput;
    EXPECT_EQ(check.standardOutput.find("holds no new line"), std::string::npos)
        << check.standardOutput;
    for (const std::string& said : c.says)
      EXPECT_NE(check.standardOutput.find(said), std::string::npos) << check.standardOutput;
    EXPECT_FALSE(fs::exists(dir / "bulletin.bbs"));
  }
}

// The steps that --exactly-once and --keep-runs add to a run, checked as the user the event
// script runs as: a directory the journal or the record cannot be made in, a trim that cannot make
// the new bulletin or give it the bulletin's owner. The check must say what the run then meets,
// exit with the run's status, name the file that stands in the way with its owner and mode, and
// change nothing.
struct LaterStepCase {
  const char* name;
  // Given to both children; the check gets --check behind them.
  std::vector<std::string> options;
  // Called last, when everything already belongs to the unprivileged user, so what it gives to
  // root stays root's.
  void (*prepare)(const fs::path& mail, const fs::path& text);
  int exitStatus;
  std::string position;  // where the run stops, or empty
  // Parts of the check's output, each of which must be found; their order is not tested.
  std::vector<std::string> says;
};

// The start line of one run. With the one that the log adds, the bulletin comes to 2 runs:
// --keep-runs 1 then drops 1, and --keep-runs 7 drops none.
const std::string kOlderRun = "Quillex Started at 20:00:00 on 03-13-96\r\n";

// Takes nothing away, so the steps find the rights they need.
void asTheBbsUser(const fs::path&, const fs::path&) {}

// Root's, with mode 0755: the user can still append to the bulletin inside, which stays the user's
// own, but can create, rename or remove no name beside it.
void textDirectoryOfRoot(const fs::path&, const fs::path& text) {
  ASSERT_EQ(::chown(text.c_str(), 0, 0), 0);
  fs::permissions(text, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

// Does to mail/ what textDirectoryOfRoot() does to text/, by handing mail over as the second
// argument, the only one which that function uses.
void mailDirectoryOfRoot(const fs::path& mail, const fs::path& text) {
  textDirectoryOfRoot(mail, mail);
  static_cast<void>(text);
}

// Mode 0666 lets the user append, and the directory remains the user's, so a new file can be made
// there. What fails is giving that file to root, which an ordinary user may not do.
void bulletinOfRootThatAllMayWrite(const fs::path&, const fs::path& text) {
  ASSERT_EQ(::chown((text / "bulletin.bbs").c_str(), 0, 0), 0);
  fs::permissions(text / "bulletin.bbs", fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read | fs::perms::group_write |
                                             fs::perms::others_read | fs::perms::others_write);
}

// mail/ holds PARMODEN.CFG and the log, text/ the bulletin with one older mail run; all of it the
// unprivileged user's, until the case takes something away.
void prepareMailAndText(const fs::path& root, const LaterStepCase& c) {
  const fs::path mail = root / "mail";
  const fs::path text = root / "text";
  fs::create_directories(mail);
  fs::create_directories(text);
  writeFile(mail / "PARMODEN.CFG", configNaming("toss.log", "../text/bulletin.bbs"));
  writeFile(mail / "toss.log", kLog);
  writeFile(text / "bulletin.bbs", kOlderRun);
  // The top directory comes from mkdtemp() with mode 0700 and would keep the user from reaching
  // the two directories below it.
  fs::permissions(root, fs::perms::all);
  // This must come before prepare, or it would undo what a case gives back to root.
  for (const fs::path& path :
       {mail, text, mail / "PARMODEN.CFG", mail / "toss.log", text / "bulletin.bbs"}) {
    ASSERT_EQ(::chown(path.c_str(), kUnprivilegedUser, kUnprivilegedUser), 0);
  }
  c.prepare(mail, text);
}

// The working directory is mail/, since that is where PARMODEN.CFG lies and what "../text" in it
// is counted from.
ChildOutcome runAsTheBbsUser(const fs::path& root, std::vector<std::string> arguments) {
  ChildOptions options = inDirectory(root / "mail");
  options.arguments = std::move(arguments);
  options.userId = kUnprivilegedUser;
  return runChild(options);
}

void PrintTo(const LaterStepCase& c, std::ostream* out) {
  *out << c.name;
}

class CheckOfLaterSteps : public ::testing::TestWithParam<LaterStepCase> {};

// Checks in one prepared tree and runs in its twin with the same options, so the run's journal,
// record or new bulletin cannot show up in the snapshots of the checked one.
TEST_P(CheckOfLaterSteps, SaysWhatTheRunMeetsAndWhoStandsInTheWay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  const LaterStepCase& c = GetParam();
  TemporaryDirectory checked;
  TemporaryDirectory ran;
  prepareMailAndText(checked.path(), c);
  prepareMailAndText(ran.path(), c);
  // Asked before either program starts: where the user cannot be switched to or cannot read the
  // files, a failure would tell of the test's surroundings and not of the program.
  if (auto reason = whyUserCannotRunIn(checked / "mail", kUnprivilegedUser))
    GTEST_SKIP() << *reason;
  const std::map<std::string, std::string> before = snapshot(checked.path());
  // A copy, so that the run below still gets the options without --check.
  std::vector<std::string> checkArguments = c.options;
  checkArguments.push_back("--check");

  ChildOutcome check = runAsTheBbsUser(checked.path(), checkArguments);
  ChildOutcome run = runAsTheBbsUser(ran.path(), c.options);

  EXPECT_EQ(snapshot(checked.path()), before);
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.standardError;
  EXPECT_EQ(check.exitStatus, c.exitStatus) << check.standardOutput;
  // The position closes the run's message: in the journal's case standard error must end with "at
  // pgm-ctr: 601" and a line feed. Cases whose run goes through have no position to compare.
  if (!c.position.empty()) {
    EXPECT_TRUE(run.standardError.ends_with("at pgm-ctr: " + c.position + "\n"))
        << run.standardError;
  }
  for (const std::string& said : c.says)
    EXPECT_NE(check.standardOutput.find(said), std::string::npos) << said << "\n"
                                                                  << check.standardOutput;
}

// Begins with the quote that closes a path, so a case puts only the path's end, such as "/text",
// in front of it. It stops short of the user's name.
const std::string kRootsDirectory =
    "\" is a directory of root:root with mode drwxr-xr-x, and parmoden runs as ";

// The same text directory of root's gives three outcomes, depending on what the options need of
// it. --keep-runs 7 has nothing to drop and makes no file beside the bulletin, so the status is 0.
// --exactly-once cannot write its journal and stops at 601, before the first line. --keep-runs 1
// needs a new bulletin and stops at 1890, when the lines are already in.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckOfLaterSteps,
    ::testing::Values(
        LaterStepCase{"everythingInPlace",
                      {"--exactly-once", "--keep-runs", "1"},
                      asTheBbsUser,
                      0,
                      "",
                      {"the journal \"../text/bulletin.bbs-journal\" can be written",
                       "/mail/PARMODEN.POS\" can be written through PARMODEN.POS.new and renamed",
                       "the bulletin holds 2 mail runs with the next run's lines, so the next run "
                       "keeps the last 1 and drops 1 mail run: the new bulletin "
                       "\"../text/bulletin.bbs-new\" can be made beside it",
                       "A run would get past its opening steps and through the steps of "
                       "--exactly-once and --keep-runs 1."}},
        LaterStepCase{"nothingToDrop",
                      {"--keep-runs", "7"},
                      textDirectoryOfRoot,
                      0,
                      "",
                      {"the bulletin holds 2 mail runs with the next run's lines, so the next run "
                       "drops none, and only reads the bulletin"}},
        LaterStepCase{"journalDirectoryNotWritable",
                      {"--exactly-once"},
                      textDirectoryOfRoot,
                      75,
                      "601",
                      {"the journal \"../text/bulletin.bbs-journal\" cannot be written beside the "
                       "bulletin, so a run stops before its first line with Error 75",
                       "(open: Permission denied; \"", "/text" + kRootsDirectory,
                       "(uid 65534, group ", "who may not create or remove names in it"}},
        LaterStepCase{
            "recordDirectoryNotWritable",
            {"--exactly-once"},
            mailDirectoryOfRoot,
            75,
            "1880",
            {"/mail/PARMODEN.POS\" cannot be written and renamed into place, so every run "
             "stops at 1880",
             "/mail" + kRootsDirectory}},
        LaterStepCase{"trimDirectoryNotWritable",
                      {"--keep-runs", "1"},
                      textDirectoryOfRoot,
                      75,
                      "1890",
                      {"the older runs cannot be dropped, so every run stops at 1890 after its "
                       "lines are in, with Error 75",
                       "/text" + kRootsDirectory}},
        LaterStepCase{"trimCannotGiveTheBulletinsOwner",
                      {"--exactly-once", "--keep-runs", "1"},
                      bulletinOfRootThatAllMayWrite,
                      75,
                      "1890",
                      {"(fchown: Operation not permitted; \"",
                       "/text/bulletin.bbs\" is a file of root:root with mode -rw-rw-rw-, and "
                       "parmoden runs as ",
                       "who may give the new file beside it that owner only as root"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The directory of a name too long to look up exists; error 76 says "path not found" for both.
TEST(CheckOption, ANameOrAPathTooLongIsSaidToBeSo) {
  // More than the 255 bytes that one name may have.
  const std::string longName(300, 'n');
  // Grows by 5 bytes at a time and ends at 4100, the first multiple of 5 above 4096: too long as a
  // whole, while each name in it is short.
  std::string longPath;
  while (longPath.size() <= 4096) longPath += "adir/";
  for (const std::string& logPath : {longName, longPath + "toss.log"}) {
    TemporaryDirectory dir;
    fs::create_directory(dir / "adir");
    // The link leads adir/adir back to adir, so the repeated parts of the long path name a
    // directory that exists, and its length is what is wrong with it.
    fs::create_symlink(".", dir / "adir" / "adir");
    writeFile(dir / "PARMODEN.CFG", configNaming(logPath, "bulletin.bbs"));
    ChildOutcome check = runChild(ChildOptions{dir.path(), {"--check"}, {}, {}});
    ChildOutcome run = runChild(inDirectory(dir.path()));
    EXPECT_EQ(run.exitStatus, 76) << logPath.size();
    EXPECT_EQ(check.exitStatus, 76) << logPath.size();
    EXPECT_NE(check.standardOutput.find("Error 76: the name is too long: a name in a path may have "
                                        "at most 255 bytes, and a whole path at most 4,095 (open: "
                                        "File name too long)"),
              std::string::npos)
        << check.standardOutput;
    // The status cannot show which of the two causes was found, so the text of the other one is
    // ruled out here.
    EXPECT_EQ(check.standardOutput.find("the directory does not exist"), std::string::npos)
        << check.standardOutput;
  }
}

// The directory holds no PARMODEN.CFG, so a status of 0 also shows that neither option goes on to
// a run, which would end with 53.
TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
  TemporaryDirectory dir;
  ChildOutcome version = runChild(ChildOptions{dir.path(), {"--version"}, {}, {}});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.standardOutput, std::string("parmoden ") + PARMODEN_VERSION + "\n");
  ChildOutcome help = runChild(ChildOptions{dir.path(), {"--help"}, {}, {}});
  EXPECT_EQ(help.exitStatus, 0);
  // With 0 as its start, rfind() can match only at the very beginning, so this asks whether the
  // text starts with the usage.
  EXPECT_EQ(help.standardOutput.rfind("Usage: parmoden", 0), 0u);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Arguments that are not options change nothing in the bulletin, byte for byte. Without the "--"
// before it, "-x" would be refused, as the next test shows.
TEST(CommandLine, OtherArgumentsGiveThePlainRun) {
  TemporaryDirectory plain;
  TemporaryDirectory withNode;
  for (const TemporaryDirectory* dir : {&plain, &withNode}) {
    writeFile(*dir / "PARMODEN.CFG", configNaming("toss.log", "bulletin.bbs"));
    writeFile(*dir / "toss.log", kLog);
  }
  EXPECT_EQ(runChild(inDirectory(plain.path())).exitStatus, 0);
  EXPECT_EQ(runChild(ChildOptions{withNode.path(), {"3", "node", "--", "-x"}, {}, {}}).exitStatus,
            0);
  EXPECT_EQ(readFile(withNode / "bulletin.bbs"), readFile(plain / "bulletin.bbs"));
}

// A refusal ends with status 2, apart from the 1 that a check with warnings gives, and prints the
// reason and the usage on standard error alone.
TEST(CommandLine, UnknownOptionIsNamedOnStandardErrorWithTheUsageAndOpensNothing) {
  // Shared by a count that is missing, empty, zero, negative or not a number.
  const std::string kCountRefusal = "--keep-runs takes a whole number of mail runs from 1 up";
  // The limit is 2^64 - 1, the largest value of an unsigned 64-bit integer, and the twenty nines
  // lie above it. The message has a space before the count even where it was given with an equals
  // sign.
  const std::string kTooLarge =
      "--keep-runs 99999999999999999999 is more mail runs than it can count: the largest count "
      "it takes is 18446744073709551615";
  const std::string usage =
      "Usage: parmoden [--exactly-once] [--keep-runs N] [--verbose] [--check | --help | "
      "--version]\n"
      "Try 'parmoden --help' for more information.\n";
  // Several cases put something valid before the faulty part, and the command line is still
  // refused as a whole: a good --keep-runs 3 does not save the one that follows it.
  for (const auto& [arguments, refusal] :
       std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"-h"}, "unknown option '-h'"},
           {{"-V"}, "unknown option '-V'"},
           {{"--chek"}, "unknown option '--chek'"},
           {{"-"}, "unknown option '-'"},
           {{"--check=yes"}, "unknown option '--check=yes': '--check' takes no value"},
           {{"3", "--check", "-x"}, "unknown option '-x'"},
           {{"--verbose=1"}, "unknown option '--verbose=1': '--verbose' takes no value"},
           {{"--keep-runs"}, kCountRefusal},
           {{"--exactly-once", "--keep-runs"}, kCountRefusal},
           {{"--keep-runs="}, kCountRefusal},
           {{"--keep-runs", "0"}, kCountRefusal},
           {{"--keep-runs=-3"}, kCountRefusal},
           {{"--exactly-once", "--keep-runs", "seven"}, kCountRefusal},
           {{"--keep-runs", "3", "--keep-runs", "99999999999999999999"}, kTooLarge},
           {{"--keep-runs=99999999999999999999"}, kTooLarge}}) {
    TemporaryDirectory dir;
    // With a usable configuration and log in place, a run that started in spite of the refusal
    // would leave a bulletin behind, which the last expectation would catch.
    writeFile(dir / "PARMODEN.CFG", configNaming("toss.log", "bulletin.bbs"));
    writeFile(dir / "toss.log", kLog);
    ChildOutcome outcome = runChild(ChildOptions{dir.path(), arguments, {}, {}});
    EXPECT_EQ(outcome.exitStatus, 2) << arguments.back();
    EXPECT_EQ(outcome.standardError, "parmoden: " + refusal + "\n" + usage);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_FALSE(fs::exists(dir / "bulletin.bbs")) << arguments.back();
  }
}

// A sysop who knows one program's help finds his way in the other's.
TEST(CommandLine, BothProgramsHelpAndRefusalsHaveOneShape) {
  for (const std::string program : {PARMODEN_BINARY, ATXCAT_BINARY}) {
    // The name that the programs give themselves is the last part of their path, and the expected
    // texts are built from it.
    const std::string name = fs::path(program).filename();
    TemporaryDirectory dir;
    const std::string help =
        runChild(ChildOptions{dir.path(), {"--help"}, {}, {}}, program).standardOutput;
    EXPECT_TRUE(help.starts_with("Usage: " + name + " [")) << help;
    // The first line feed must be followed at once by another, so the usage may take only a single
    // line.
    EXPECT_EQ(help.substr(help.find('\n'), 2), "\n\n") << name << ": a blank line after the usage";
    // The spaces are part of what is compared: they pin the indentation of the options and the gap
    // behind them.
    for (const std::string line : {"\n  --help    ", "show this help and exit\n", "\n  --version ",
                                   "show the version and exit\n", "\n\nExit status: "}) {
      EXPECT_NE(help.find(line), std::string::npos) << name << " lacks \"" << line << '"';
    }
    ChildOutcome refused = runChild(ChildOptions{dir.path(), {"--bogus"}, {}, {}}, program);
    EXPECT_EQ(refused.exitStatus, 2) << name;
    EXPECT_TRUE(refused.standardError.starts_with(name + ": unknown option '--bogus'\nUsage: "))
        << refused.standardError;
    EXPECT_TRUE(
        refused.standardError.ends_with("\nTry '" + name + " --help' for more information.\n"))
        << refused.standardError;
  }
}

}  // namespace
}  // namespace parmoden::testing
