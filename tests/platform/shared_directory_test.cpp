// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/shared_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "child_process.h"
#include "platform/posix_file_probe.h"
#include "platform/posix_file_system.h"

namespace parmoden::platform {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::writeFile;

// Users without accounts: one who leaves links and files behind, one who owns a directory.
constexpr uid_t kOtherUser = 65534;
constexpr uid_t kDirectoryOwner = 65533;

// A directory with a shared one in it (sticky, world-writable, owned by this user unless a case
// gives it to another), a private file of this user beside it and a plain directory.
class SharedDirectory {
 public:
  SharedDirectory() {
    fs::create_directory(shared());
    fs::permissions(shared(), fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory(plain());
    fs::permissions(plain(), fs::perms::all);
    writeFile(privateFile(), "private\r\n");
    fs::permissions(privateFile(), fs::perms::owner_read | fs::perms::owner_write);
  }

  fs::path shared() const { return dir_ / "shared"; }
  fs::path plain() const { return dir_ / "plain"; }
  fs::path privateFile() const { return dir_ / "private.txt"; }

 private:
  TemporaryDirectory dir_;
};

void linkOwnedBy(const fs::path& target, const fs::path& link, uid_t owner) {
  fs::create_symlink(target, link);
  ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
}

void fileOwnedBy(const fs::path& path, uid_t owner) {
  writeFile(path, "left here\r\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write | fs::perms::others_read |
                            fs::perms::others_write);
  ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
}

struct RuleCase {
  const char* name;
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
  // Leaves what the case needs in the directories and gives the path to open.
  std::function<fs::path(const SharedDirectory&)> prepare;
  OpenRule forReading;
  OpenRule forWriting;
};

class SharedDirectoryRules : public ::testing::TestWithParam<RuleCase> {};

// Both the open and the probe of a check answer by the one rule, whatever the kernel's settings.
TEST_P(SharedDirectoryRules, RefuseWhatAnotherUserLeftAndKeepEveryOtherLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can leave files and links of other users";
  SharedDirectory dirs;
  const std::string path = GetParam().prepare(dirs).string();
  PosixFileSystem files;
  PosixFileProbe probe;

  for (auto [access, rule] : {std::pair{Access::Read, GetParam().forReading},
                              std::pair{Access::ReadWrite, GetParam().forWriting}}) {
    SCOPED_TRACE(access == Access::Read ? "for reading" : "for writing");
    OsResult<Handle> opened =
        access == Access::Read ? files.openForReading(path) : files.openForUpdate(path);
    OsResult<DeviceKind> probed = probe.probeExisting(path, access);
    if (rule == OpenRule::None) {
      EXPECT_FALSE(opened.failed) << opened.cause.callName() << " " << opened.cause.systemError;
      EXPECT_FALSE(probed.failed);
      if (!opened.failed) {
        EXPECT_TRUE(files.close(opened.value).ok());
      }
      continue;
    }
    EXPECT_TRUE(opened.failed);
    EXPECT_EQ(opened.osError, os_error::kAccessDenied);
    EXPECT_FALSE(opened.hasDeviceError());
    EXPECT_EQ(opened.cause.rule, rule);
    EXPECT_EQ(opened.cause.callName(), "open");
    EXPECT_TRUE(probed.failed);
    EXPECT_EQ(probed.osError, os_error::kAccessDenied);
    EXPECT_EQ(probed.cause.rule, rule);
  }
  EXPECT_EQ(testing::readFile(dirs.privateFile()), "private\r\n");
}

constexpr OpenRule kAllowed = OpenRule::None;

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedDirectoryRules,
    ::testing::Values(
        RuleCase{"linkOfAnotherUser",
                 [](const SharedDirectory& d) {
                   linkOwnedBy(d.privateFile(), d.shared() / "bullet5.bbs", kOtherUser);
                   return d.shared() / "bullet5.bbs";
                 },
                 OpenRule::LinkOfAnotherUser, OpenRule::LinkOfAnotherUser},
        RuleCase{"linkOfThisUser",
                 [](const SharedDirectory& d) {
                   linkOwnedBy(d.privateFile(), d.shared() / "bullet5.bbs", ::geteuid());
                   return d.shared() / "bullet5.bbs";
                 },
                 kAllowed, kAllowed},
        RuleCase{"linkOfTheDirectorysOwner",
                 [](const SharedDirectory& d) {
                   linkOwnedBy(d.privateFile(), d.shared() / "bullet5.bbs", kDirectoryOwner);
                   EXPECT_EQ(::chown(d.shared().c_str(), kDirectoryOwner, kDirectoryOwner), 0);
                   return d.shared() / "bullet5.bbs";
                 },
                 kAllowed, kAllowed},
        RuleCase{"linkOfAnotherUserInAPlainDirectory",
                 [](const SharedDirectory& d) {
                   linkOwnedBy(d.privateFile(), d.plain() / "bullet5.bbs", kOtherUser);
                   return d.plain() / "bullet5.bbs";
                 },
                 kAllowed, kAllowed},
        RuleCase{"linkOfAnotherUserInAStickyDirectoryOnlyItsGroupWrites",
                 [](const SharedDirectory& d) {
                   fs::permissions(d.plain(), fs::perms::owner_all | fs::perms::group_all |
                                                  fs::perms::others_read | fs::perms::others_exec |
                                                  fs::perms::sticky_bit);
                   linkOwnedBy(d.privateFile(), d.plain() / "bullet5.bbs", kOtherUser);
                   return d.plain() / "bullet5.bbs";
                 },
                 kAllowed, kAllowed},
        RuleCase{"linkOfAnotherUserOnTheWay",
                 [](const SharedDirectory& d) {
                   linkOwnedBy(d.privateFile().parent_path(), d.shared() / "bbs", kOtherUser);
                   return d.shared() / "bbs" / "private.txt";
                 },
                 OpenRule::LinkOfAnotherUser, OpenRule::LinkOfAnotherUser},
        RuleCase{"ownLinkToALinkOfAnotherUser",
                 [](const SharedDirectory& d) {
                   linkOwnedBy(d.privateFile(), d.shared() / "next", kOtherUser);
                   linkOwnedBy(d.shared() / "next", d.plain() / "bullet5.bbs", ::geteuid());
                   return d.plain() / "bullet5.bbs";
                 },
                 OpenRule::LinkOfAnotherUser, OpenRule::LinkOfAnotherUser},
        RuleCase{"relativeLinkOfAnotherUser",
                 [](const SharedDirectory& d) {
                   linkOwnedBy("../private.txt", d.shared() / "bullet5.bbs", kOtherUser);
                   return d.shared() / "bullet5.bbs";
                 },
                 OpenRule::LinkOfAnotherUser, OpenRule::LinkOfAnotherUser},
        RuleCase{"fileOfAnotherUser",
                 [](const SharedDirectory& d) {
                   fileOwnedBy(d.shared() / "bullet5.bbs", kOtherUser);
                   return d.shared() / "bullet5.bbs";
                 },
                 kAllowed, OpenRule::FileOfAnotherUser},
        RuleCase{"fileOfTheDirectorysOwner",
                 [](const SharedDirectory& d) {
                   fileOwnedBy(d.shared() / "bullet5.bbs", kDirectoryOwner);
                   EXPECT_EQ(::chown(d.shared().c_str(), kDirectoryOwner, kDirectoryOwner), 0);
                   return d.shared() / "bullet5.bbs";
                 },
                 kAllowed, kAllowed},
        RuleCase{"fileOfAnotherUserInAPlainDirectory",
                 [](const SharedDirectory& d) {
                   fileOwnedBy(d.plain() / "bullet5.bbs", kOtherUser);
                   return d.plain() / "bullet5.bbs";
                 },
                 kAllowed, kAllowed},
        RuleCase{"hardLinkToAFileOfThisUser",
                 [](const SharedDirectory& d) {
                   fs::create_hard_link(d.privateFile(), d.shared() / "bullet5.bbs");
                   return d.shared() / "bullet5.bbs";
                 },
                 OpenRule::FileWithOtherLinks, OpenRule::FileWithOtherLinks},
        RuleCase{"hardLinkInAPlainDirectory",
                 [](const SharedDirectory& d) {
                   fs::create_hard_link(d.privateFile(), d.plain() / "bullet5.bbs");
                   return d.plain() / "bullet5.bbs";
                 },
                 kAllowed, kAllowed},
        RuleCase{"fileOfThisUser",
                 [](const SharedDirectory& d) {
                   fileOwnedBy(d.shared() / "bullet5.bbs", ::geteuid());
                   return d.shared() / "bullet5.bbs";
                 },
                 kAllowed, kAllowed}),
    [](const auto& test) { return std::string(test.param.name); });

// The open refuses a directory for writing by itself, as it always did.
TEST(SharedDirectoryRules, LeaveADirectoryToTheOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can leave files of other users";
  SharedDirectory dirs;
  fs::create_directory(dirs.shared() / "adir");
  ASSERT_EQ(::chown((dirs.shared() / "adir").c_str(), kOtherUser, kOtherUser), 0);
  OsResult<Handle> opened = PosixFileSystem().openForUpdate((dirs.shared() / "adir").string());
  EXPECT_EQ(opened.osError, os_error::kAccessDenied);
  EXPECT_EQ(opened.cause.rule, OpenRule::None);
  EXPECT_EQ(opened.cause.systemError, EISDIR);
}

int openDescriptor(const fs::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// Another user may swap a name of his own between the look and the open: what was opened must be
// what was looked at, or, where nothing was, what now lies at the name itself. The swaps put this
// user's own links there, which the kernel follows whatever its settings.
TEST(SharedDirectoryRules, RefuseAFileChangedBetweenTheLookAndTheOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can leave files of other users";
  SharedDirectory dirs;
  const fs::path name = dirs.shared() / "toss.log";
  const fs::path missing = dirs.shared() / "later.log";
  fileOwnedBy(name, kOtherUser);
  OsResult<LookedAtPath> lookedAtFile = lookBeforeOpening(name.string(), Access::Read);
  OsResult<LookedAtPath> lookedAtNothing = lookBeforeOpening(missing.string(), Access::Read);
  ASSERT_FALSE(lookedAtFile.failed);
  ASSERT_FALSE(lookedAtNothing.failed);

  fs::remove(name);
  linkOwnedBy(dirs.privateFile(), name, ::geteuid());
  linkOwnedBy(dirs.privateFile(), missing, ::geteuid());
  for (const auto& [path, looked] :
       {std::pair{name, lookedAtFile.value}, std::pair{missing, lookedAtNothing.value}}) {
    int descriptor = openDescriptor(path);
    ASSERT_GE(descriptor, 0);
    OsOutcome checked = checkOpenedFile(looked, descriptor, Access::Read);
    ::close(descriptor);
    EXPECT_TRUE(checked.failed) << path;
    EXPECT_EQ(checked.cause.rule, OpenRule::FileChanged) << path;
  }

  // Unchanged, or made at the name itself by a run side by side: the file opened is the one there.
  fs::remove(missing);
  fileOwnedBy(missing, ::geteuid());
  int descriptor = openDescriptor(missing);
  ASSERT_GE(descriptor, 0);
  EXPECT_FALSE(checkOpenedFile(lookedAtNothing.value, descriptor, Access::Read).failed);
  ::close(descriptor);
}

}  // namespace
}  // namespace parmoden::platform
