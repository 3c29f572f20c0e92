// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <thread>
#include <vector>

#include "child_process.h"

namespace parmoden::platform {
namespace {

using testing::OtherLock;
using testing::readFile;
using testing::takeLock;
using testing::TemporaryDirectory;
using testing::writeFile;
using namespace std::chrono_literals;

// Runs PosixFileSystem against real files, mostly in a temporary directory made afresh by each
// test, and checks values, error codes and the name of the system call that failed. The lock tests
// set it against a second open of the same file, held by another PosixFileSystem or by a raw
// descriptor, and a thread often frees or awaits the lock. The umask helper has to set the mask in
// order to read it, so it puts the old one back at once; the mask belongs to the whole process,
// and a file created in between would get wider permissions.
mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The system reports ENOENT both for a missing file and for a missing directory on the way, so the
// error number alone cannot give the two codes expected here.
TEST(PosixFileSystem, MissingFileTellsFileFromPathNotFound) {
  TemporaryDirectory dir;
  writeFile(dir / "plain", "x");
  PosixFileSystem files;
  struct Case {
    std::string path;
    int osError;
  };
  // The file is what is missing only where its directory exists: the working directory for a bare
  // name, the root for a name behind a single slash. A regular file used as a directory and a name
  // of 5000 characters, beyond the system's limit, both count as a path not found.
  for (const Case& c : {Case{(dir / "none").string(), os_error::kFileNotFound},
                        Case{(dir / "nodir/none").string(), os_error::kPathNotFound},
                        Case{(dir / "plain/none").string(), os_error::kPathNotFound},
                        Case{std::string(5000, 'n'), os_error::kPathNotFound},
                        Case{"no-such-file-here.bbs", os_error::kFileNotFound},
                        Case{"/no-such-file-under-the-root.bbs", os_error::kFileNotFound},
                        Case{"/no-such-directory-under-the-root/x", os_error::kPathNotFound}}) {
    auto opened = files.openForReading(c.path);
    EXPECT_TRUE(opened.failed) << c.path;
    EXPECT_EQ(opened.osError, c.osError) << c.path;
    EXPECT_FALSE(opened.hasDeviceError());
    EXPECT_EQ(opened.cause.callName(), "open");
  }
}

// The bulletin that is the log is refused by this identity, under any name or link.
TEST(PosixFileSystem, OneFileUnderTwoNamesHasOneIdentity) {
  TemporaryDirectory dir;
  writeFile(dir / "toss.log", "x");
  writeFile(dir / "other.log", "x");
  // A relative target is resolved from the directory of the link, so this works whatever the
  // working directory is.
  ASSERT_EQ(::symlink("toss.log", (dir / "link").c_str()), 0);
  PosixFileSystem files;
  // The handle is closed before the identities are compared, so an identity has to stay meaningful
  // without an open file.
  auto identityOf = [&files](const std::filesystem::path& path) {
    Handle handle = files.openForReading(path.string()).value;
    FileIdentity identity = files.describe(handle).value.identity;
    EXPECT_TRUE(files.close(handle).ok());
    return identity;
  };
  EXPECT_EQ(identityOf(dir / "toss.log"), identityOf(dir / "link"));
  EXPECT_EQ(identityOf(dir / "toss.log"), identityOf(dir / "." / "toss.log"));
  // Both files hold the same single byte, so content cannot be what tells them apart.
  EXPECT_NE(identityOf(dir / "toss.log"), identityOf(dir / "other.log"));
}

TEST(PosixFileSystem, RefusalsComeBackAsExtendedCodes) {
  TemporaryDirectory dir;
  writeFile(dir / "plain", "x");
  ::mkdir((dir / "adir").c_str(), 0777);
  PosixFileSystem files;

  // A directory cannot be opened for writing, but it can be opened for reading. In that case the
  // refusal comes with the first read, under the same code.
  EXPECT_EQ(files.openForUpdate((dir / "adir").string()).osError, os_error::kAccessDenied);
  EXPECT_EQ(files.create((dir / "plain").string()).osError, os_error::kFileExists);

  auto directory = files.openForReading((dir / "adir").string());
  ASSERT_FALSE(directory.failed);
  char byte = 0;
  EXPECT_EQ(files.read(directory.value, &byte, 1).osError, os_error::kAccessDenied);
  EXPECT_FALSE(files.close(directory.value).failed);

  auto readOnly = files.openForReading((dir / "plain").string());
  // Writing through a descriptor opened for reading fails with EBADF, the same error as for a
  // descriptor already closed, so both come back as an invalid handle.
  EXPECT_EQ(files.write(readOnly.value, "y", 1).osError, os_error::kInvalidHandle);
  EXPECT_TRUE(files.close(readOnly.value).ok());
  // The second close must follow the first directly: a file opened in between could be given the
  // same descriptor number, and this would close that one.
  EXPECT_EQ(files.close(readOnly.value).osError, os_error::kInvalidHandle);
}

TEST(PosixFileSystem, CreatesReadsSeeksAndWrites) {
  TemporaryDirectory dir;
  PosixFileSystem files;
  auto created = files.create((dir / "new").string());
  ASSERT_FALSE(created.failed);
  Handle handle = created.value;
  EXPECT_EQ(files.write(handle, "hello", 5).value, 5u);
  EXPECT_EQ(files.seek(handle, 0, SeekOrigin::End).value, 5u);
  EXPECT_EQ(files.seek(handle, 1, SeekOrigin::Start).value, 1u);
  char bytes[8] = {};
  // The five bytes are read from offset 1, so four are left although there is room for eight.
  EXPECT_EQ(files.read(handle, bytes, sizeof bytes).value, 4u);
  EXPECT_EQ(std::string(bytes, 4), "ello");
  EXPECT_EQ(files.describe(handle).value.kind, DeviceKind::DiskFile);
  EXPECT_FALSE(files.close(handle).failed);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "new").c_str(), &info), 0);
  // The new file asks for 0666 and the umask takes bits away: a umask of 022 leaves 0644.
  // Comparing with the current umask keeps the test independent of the user's settings.
  EXPECT_EQ(info.st_mode & 0777, 0666u & ~currentUmask());
}

// The copy reads at its own offset and writes at the other file's position. Where it cannot copy
// (a file opened for reading, a device), it refuses with no device error, so that the caller reads
// and writes instead and their calls tell what is wrong.
TEST(PosixFileSystem, CopiesARangeAndLeavesTheSourcesPosition) {
  TemporaryDirectory dir;
  writeFile(dir / "from", "0123456789");
  PosixFileSystem files;
  Handle from = files.openForReading((dir / "from").string()).value;
  char bytes[16] = {};
  // Moves the source's position to 2, a place that none of the copies below uses as an offset, so
  // that a disturbed position would be noticed later.
  ASSERT_EQ(files.read(from, bytes, 2).value, 2u);
  Handle to = files.create((dir / "to").string()).value;
  ASSERT_EQ(files.write(to, "ab", 2).value, 2u);
  EXPECT_EQ(files.copyRange(from, 3, to, 4).value, 4u);
  // Ten bytes are asked for at offset 8 of a ten-byte file, so "89" is copied and the count is 2.
  // The target now holds "ab", "3456" and "89".
  EXPECT_EQ(files.copyRange(from, 8, to, 10).value, 2u);
  // Starting at the end of the source is a success with a count of 0, which is how a caller
  // copying in a loop learns that it is done.
  auto atTheEnd = files.copyRange(from, 10, to, 5);
  EXPECT_TRUE(atTheEnd.ok());
  EXPECT_EQ(atTheEnd.value, 0u);
  // The position is still 2 after three copies, so the eight bytes from there to the end come
  // back.
  EXPECT_EQ(files.read(from, bytes, sizeof bytes).value, 8u);
  EXPECT_EQ(std::string(bytes, 8), "23456789");
  EXPECT_TRUE(files.close(to).ok());
  EXPECT_EQ(readFile(dir / "to"), "ab345689");

  Handle readOnly = files.openForReading((dir / "to").string()).value;
  auto full = files.openForUpdate("/dev/full");
  ASSERT_FALSE(full.failed);
  // The first target lacks write access and the second is a device. Both refusals name the copy
  // call, which tells them from a failed read or write.
  for (Handle target : {readOnly, full.value}) {
    auto refused = files.copyRange(from, 0, target, 4);
    EXPECT_TRUE(refused.failed);
    EXPECT_FALSE(refused.hasDeviceError());
    EXPECT_EQ(refused.cause.callName(), "copy_file_range");
  }
  EXPECT_EQ(readFile(dir / "to"), "ab345689");
  for (Handle handle : {from, readOnly, full.value}) EXPECT_TRUE(files.close(handle).ok());
}

TEST(PosixFileSystem, LockWaitsForTheRunHoldingItAndGivesUpAfterItsBound) {
  TemporaryDirectory dir;
  writeFile(dir / "b.bbs", "");
  // An flock belongs to the open file, so two opens within one process conflict just as those of
  // two programs do.
  PosixFileSystem holder;
  PosixFileSystem waiter(std::chrono::milliseconds(300));
  Handle held = holder.openForUpdate((dir / "b.bbs").string()).value;
  Handle wanted = waiter.openForUpdate((dir / "b.bbs").string()).value;
  LockWait holding;
  ASSERT_FALSE(holder.lockForAppending(held, holding).failed);

  auto start = std::chrono::steady_clock::now();
  // A LockWait carries the deadline of its wait. Once this one has run out it would refuse at
  // once, so the later attempt needs a fresh one.
  LockWait given;
  OsResult<Done> refused = waiter.lockForAppending(wanted, given);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(refused.osError, os_error::kSharingViolation);
  EXPECT_EQ(refused.cause.callName(), "flock");

  // The holder closes after 50 ms, well inside the 300 ms bound, so the waiter normally meets a
  // held lock first and has to try again.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(holder.close(held).ok());
  });
  LockWait another;
  EXPECT_FALSE(waiter.lockForAppending(wanted, another).failed)
      << "the lock is free once its holder closes";
  release.join();
  EXPECT_TRUE(waiter.close(wanted).ok());
}

// Keeps the notices in the order they come, so a test can check both their number and their
// pairing. The vector has no lock of its own; the tests read it after lockForAppending has
// returned.
class RecordingLockWaits final : public LockWaitObserver {
 public:
  std::vector<std::string> told;

  void lockWaitBegins() override { told.push_back("begins"); }
  void lockWaitEnds() override { told.push_back("ends"); }
};

// The README promises a sysop five minutes, far more than a run over a log of gigabytes takes:
// the file systems that a run and --check build start a wait that ends so long after their first
// lock, and every lock of that wait keeps to it.
TEST(PosixFileSystem, AWaitByTheDefaultBoundEndsFiveMinutesAfterItsFirstLock) {
  TemporaryDirectory dir;
  writeFile(dir / "b.bbs", "");
  // Declared ahead of the file system that reports to it, and so destroyed after it.
  RecordingLockWaits waits;
  PosixFileSystem toldOfWaits(waits);
  PosixFileSystem untold;
  for (PosixFileSystem* files : {&toldOfWaits, &untold}) {
    Handle wanted = files->openForUpdate((dir / "b.bbs").string()).value;
    LockWait wait;
    // The deadline is the moment of the first lock plus five minutes. That moment lies between
    // these two readings, so the deadline has to lie between the readings plus five minutes, with
    // no tolerance to guess.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(files->lockForAppending(wanted, wait).ok());
    const auto after = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait.deadline);
    EXPECT_GE(*wait.deadline, before + std::chrono::minutes(5));
    EXPECT_LE(*wait.deadline, after + std::chrono::minutes(5));
    const auto deadline = wait.deadline;
    // Locking again through the same open file is granted, and the wait keeps the deadline it
    // already has instead of starting another five minutes.
    EXPECT_TRUE(files->lockForAppending(wanted, wait).ok());
    EXPECT_EQ(wait.deadline, deadline);
    EXPECT_TRUE(files->close(wanted).ok());
  }
  EXPECT_TRUE(waits.told.empty());
}

struct OtherLockCase {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const OtherLockCase& c, std::ostream* os) { *os << c.name; }
  OtherLock kind;
  // The system call that a refused lock has to name as its cause, which shows which of the run's
  // two locks was the one in the way.
  const char* callThatWaits;
};

class LockHeldElsewhere : public ::testing::TestWithParam<OtherLockCase> {};

// A record lock of this process conflicts with the run's lock as another program's would, since
// the run's lock belongs to its open file, not to its process.
TEST_P(LockHeldElsewhere, IsWaitedForWithinTheBoundAndTakenOnceFree) {
  TemporaryDirectory dir;
  writeFile(dir / "b.bbs", "");
  // Opened for writing as well, since an exclusive record lock is refused on a descriptor that can
  // only read.
  int other = ::open((dir / "b.bbs").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_TRUE(takeLock(other, GetParam().kind));
  RecordingLockWaits waits;
  PosixFileSystem waiter(waits, 300ms);
  Handle wanted = waiter.openForUpdate((dir / "b.bbs").string()).value;

  auto start = std::chrono::steady_clock::now();
  LockWait first;
  OsResult<Done> refused = waiter.lockForAppending(wanted, first);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(refused.osError, os_error::kSharingViolation);
  EXPECT_EQ(refused.cause.callName(), GetParam().callThatWaits);
  // A wait that gives up is reported as ended too, so an observer that shows a message while
  // waiting can take it back in either case.
  EXPECT_EQ(waits.told, (std::vector<std::string>{"begins", "ends"}));

  std::thread release([&] {
    std::this_thread::sleep_for(50ms);
    ::close(other);
  });
  // The same handle is used again without a close in between. Closing any descriptor of the file
  // in this process would drop a classic record lock held through the other descriptor, and the
  // second wait would find nothing to wait for.
  LockWait second;
  EXPECT_FALSE(waiter.lockForAppending(wanted, second).failed);
  release.join();
  EXPECT_EQ(waits.told, (std::vector<std::string>{"begins", "ends", "begins", "ends"}));
  EXPECT_TRUE(waiter.close(wanted).ok());
}

// On Linux lockf is built on fcntl record locks, so its case expects "fcntl". The case names
// become part of the test names, where GoogleTest accepts only letters, digits and underscores,
// and each must be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, LockHeldElsewhere,
                         ::testing::Values(OtherLockCase{"flock", OtherLock::Flock, "flock"},
                                           OtherLockCase{"fcntl", OtherLock::Fcntl, "fcntl"},
                                           OtherLockCase{"lockf", OtherLock::Lockf, "fcntl"},
                                           OtherLockCase{"openFileDescription",
                                                         OtherLock::OpenFileDescription, "fcntl"}),
                         [](const auto& test) { return std::string(test.param.name); });

// A process's record lock would go with the close of any of its descriptors of the file.
TEST(PosixFileSystem, LockOutlastsTheCloseOfAnotherDescriptorOfTheFile) {
  TemporaryDirectory dir;
  writeFile(dir / "b.bbs", "");
  RecordingLockWaits waits;
  PosixFileSystem files(waits);
  Handle held = files.openForUpdate((dir / "b.bbs").string()).value;
  LockWait wait;
  ASSERT_FALSE(files.lockForAppending(held, wait).failed);
  EXPECT_TRUE(waits.told.empty()) << "a free lock is taken without a wait";
  // Opens and closes a second descriptor of the locked file. A classic record lock would be gone
  // after this line.
  EXPECT_FALSE(files.close(files.openForReading((dir / "b.bbs").string()).value).failed);

  // One probe for each of the two locks that the run holds. Each probe also closes its own
  // descriptor, so the second round checks that the record lock has survived that close as well.
  for (OtherLock kind : {OtherLock::Flock, OtherLock::OpenFileDescription}) {
    int other = ::open((dir / "b.bbs").c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_FALSE(takeLock(other, kind)) << static_cast<int>(kind);
    ::close(other);
  }
  EXPECT_TRUE(files.close(held).ok());
}

// Holding one lock while waiting for the other would keep a program that takes them the other way
// round waiting for the run, and the run for it.
TEST(PosixFileSystem, WaitForOneLockHoldsNotTheOther) {
  TemporaryDirectory dir;
  writeFile(dir / "b.bbs", "");
  int recordHolder = ::open((dir / "b.bbs").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_TRUE(takeLock(recordHolder, OtherLock::Fcntl));
  // Five seconds is far longer than the 100 attempts of 5 ms below, about half a second of sleep,
  // so the waiter does not run into its bound while the flock is being tried.
  PosixFileSystem waiter(5s);
  Handle wanted = waiter.openForUpdate((dir / "b.bbs").string()).value;
  // A plain bool is enough: the thread writes it, and it is read only after the join.
  bool got = false;
  std::thread waiting([&] {
    LockWait wait;
    got = !waiter.lockForAppending(wanted, wait).failed;
  });

  int flockHolder = ::open((dir / "b.bbs").c_str(), O_RDWR | O_CLOEXEC);
  bool flocked = false;
  // Tried repeatedly, because the waiter may hold the flock for a moment while it finds the record
  // lock taken. One failed attempt therefore proves nothing; a hundred in a row do.
  for (int attempt = 0; attempt < 100 && !flocked; ++attempt) {
    std::this_thread::sleep_for(5ms);
    flocked = takeLock(flockHolder, OtherLock::Flock);
  }
  EXPECT_TRUE(flocked) << "the run kept its flock while it waited for the record lock";
  ::close(flockHolder);
  ::close(recordHolder);
  waiting.join();
  EXPECT_TRUE(got);
  EXPECT_TRUE(waiter.close(wanted).ok());
}

// A run that opened the bulletin anew waits only for what is left of its bound.
TEST(PosixFileSystem, LocksOfOneWaitShareItsBound) {
  TemporaryDirectory dir;
  writeFile(dir / "b.bbs", "");
  PosixFileSystem files(300ms);
  Handle wanted = files.openForUpdate((dir / "b.bbs").string()).value;
  // A deadline already 1 ms in the past. The lock is free, and still the call has to refuse, with
  // the code used for a lock held elsewhere.
  LockWait spent{std::chrono::steady_clock::now() - 1ms};
  EXPECT_EQ(files.lockForAppending(wanted, spent).osError, os_error::kSharingViolation)
      << "no lock once the bound is over, even a free one";

  int other = ::open((dir / "b.bbs").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_TRUE(takeLock(other, OtherLock::Fcntl));
  // 100 ms are left of this wait although the file system's own bound is 300 ms. Giving up in less
  // than 250 ms shows that the remaining time counted, since a fresh bound would have taken
  // longer.
  LockWait halfSpent{std::chrono::steady_clock::now() + 100ms};
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(files.lockForAppending(wanted, halfSpent).failed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms);
  ::close(other);
  EXPECT_TRUE(files.close(wanted).ok());
}

TEST(PosixFileSystem, PathNamesTheFileUntilAnotherTakesItsName) {
  TemporaryDirectory dir;
  writeFile(dir / "b.bbs", "old");
  ASSERT_EQ(::symlink("b.bbs", (dir / "link").c_str()), 0);
  PosixFileSystem files;
  Handle handle = files.openForUpdate((dir / "b.bbs").string()).value;
  // The handle stays open to the end of the test, so the system cannot hand this file's identity
  // to a new file.
  FileIdentity held = files.describe(handle).value.identity;
  // Expects the question itself to succeed, so a name that leads nowhere has to answer false and
  // not fail.
  auto leads = [&](const std::filesystem::path& path) {
    OsResult<bool> result = files.pathNamesFile(path.string(), held);
    EXPECT_FALSE(result.failed) << path;
    return result.value;
  };

  EXPECT_TRUE(leads(dir / "b.bbs"));
  EXPECT_TRUE(leads(dir / "link"));
  // The rename moves the name and not the open file: the handle and its identity now belong to
  // "b.bbs.1".
  ASSERT_EQ(std::rename((dir / "b.bbs").c_str(), (dir / "b.bbs.1").c_str()), 0);
  EXPECT_FALSE(leads(dir / "b.bbs")) << "moved away";
  writeFile(dir / "b.bbs", "");
  EXPECT_FALSE(leads(dir / "b.bbs")) << "a new file under the name";
  EXPECT_TRUE(leads(dir / "b.bbs.1"));
  // Here "b.bbs" is a regular file used as a directory, so the lookup fails for another reason
  // than a missing name. That comes back with stat as its cause, not as a plain false.
  EXPECT_EQ(files.pathNamesFile((dir / "b.bbs/x").string(), held).cause.callName(), "stat");
  EXPECT_TRUE(files.close(handle).ok());
}

// Sets the umask for one scope and restores it in the destructor, which also runs when an ASSERT
// leaves the test early. The mask is shared by the whole process, so later tests would otherwise
// create files under it. Copying is ruled out because each copy would restore the mask once more.
class UmaskDuringTest {
 public:
  explicit UmaskDuringTest(mode_t mask) : before_(::umask(mask)) {}
  UmaskDuringTest(const UmaskDuringTest&) = delete;
  UmaskDuringTest& operator=(const UmaskDuringTest&) = delete;
  ~UmaskDuringTest() { ::umask(before_); }

 private:
  mode_t before_;
};

// Uses lstat, so a link is described as a link and not as the file it leads to; the tests on links
// depend on that. When the call fails, the expectation is recorded and the zeroed structure is
// returned.
struct stat statOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// Whatever the umask, and with another user's owner and group when root makes it.
TEST(PosixFileSystem, CreateLikeGivesTheNewFileTheModelsOwnerGroupAndPermissions) {
  TemporaryDirectory dir;
  PosixFileSystem files;
  const bool root = ::geteuid() == 0;
  // This mask takes every bit from group and others: a plain create with 0666 would end as 0600.
  // The modes below survive only if they are set on the file after its creation.
  const UmaskDuringTest umask(077);
  for (mode_t mode : {mode_t{0666}, mode_t{0640}, mode_t{0604}, mode_t{02664}}) {
    SCOPED_TRACE(mode);
    const std::filesystem::path model = dir / "model";
    const std::filesystem::path copy = dir / "copy";
    writeFile(model, "old");
    ASSERT_EQ(::chmod(model.c_str(), mode), 0);
    // Only root may give a file to another owner. For other users the owner and group checks below
    // compare the user's own ids.
    if (root) {
      ASSERT_EQ(::chown(model.c_str(), 65534, 65533), 0);
    }
    Handle modelHandle = files.openForReading(model.string()).value;
    OsResult<Handle> created = files.createLike(copy.string(), modelHandle);
    ASSERT_FALSE(created.failed);
    ASSERT_EQ(files.write(created.value, "new", 3).value, 3u);
    EXPECT_TRUE(files.close(created.value).ok());
    EXPECT_TRUE(files.close(modelHandle).ok());
    struct stat made = statOf(copy);
    struct stat wanted = statOf(model);
    // Compared with the model as it is on disk and not with the mode asked for, and without a
    // mask, so the set-group-ID bit of 02664 counts too.
    EXPECT_EQ(made.st_mode, wanted.st_mode);
    EXPECT_EQ(made.st_uid, wanted.st_uid);
    EXPECT_EQ(made.st_gid, wanted.st_gid);
    EXPECT_EQ(readFile(copy), "new");
    // The copy has to go before the next round, since createLike refuses a name that is taken.
    std::filesystem::remove(copy);
  }
}

// A name that is taken, even by a link, is refused without a change to what it names; an owner
// that the user may not give leaves no file behind.
TEST(PosixFileSystem, CreateLikeRefusedLeavesNoFileAndChangesNone) {
  TemporaryDirectory dir;
  PosixFileSystem files;
  writeFile(dir / "model", "model");
  writeFile(dir / "taken", "taken");
  writeFile(dir / "target", "target");
  ASSERT_EQ(::symlink("target", (dir / "link").c_str()), 0);
  Handle model = files.openForReading((dir / "model").string()).value;
  EXPECT_EQ(files.createLike((dir / "taken").string(), model).osError, os_error::kFileExists);
  // The link leads to an existing file. Following it would open "target", so the unchanged content
  // checked below shows that it was not written through.
  EXPECT_EQ(files.createLike((dir / "link").string(), model).osError, os_error::kFileExists);
  EXPECT_EQ(readFile(dir / "taken"), "taken");
  EXPECT_EQ(readFile(dir / "target"), "target");
  EXPECT_TRUE(files.close(model).ok());
  // The checks above have already counted when the test is skipped here.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make a model of another user's";
  // The child runs as another user and needs write access to this directory. Without it the
  // creation would fail before the change of owner that is being tested.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  ASSERT_EQ(::chown((dir / "model").c_str(), 65533, 65533), 0);
  // Giving up root cannot be undone within a process, so it happens in a child. The child reports
  // through its exit status, because the parent does not see expectations that fail there.
  pid_t child = ::fork();
  if (child == 0) {
    // The group is changed first, since after setuid the process may no longer change it. Leaving
    // by _exit skips the child's destructors and exit handlers, which would otherwise clean up
    // what the parent still uses; status 2 marks a failure to change user.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    PosixFileSystem asUser;
    Handle theirs = asUser.openForReading((dir / "model").string()).value;
    OsResult<Handle> created = asUser.createLike((dir / "copy").string(), theirs);
    ::_exit(created.failed && created.cause.callName() == "fchown" &&
                    created.osError == os_error::kAccessDenied
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The file had been created by the time fchown failed, so its absence shows that the failure
  // path removed it.
  EXPECT_FALSE(std::filesystem::exists(dir / "copy"));
}

// A rename to what it gives replaces the file itself, behind every link on the way, relative or
// absolute, of the last name or of a directory.
TEST(PosixFileSystem, PathPastLinksIsTheFileAtTheEndOfEveryLink) {
  TemporaryDirectory dir;
  std::filesystem::create_directories(dir / "real" / "text");
  writeFile(dir / "real" / "text" / "b.bbs", "bulletin");
  ASSERT_EQ(::symlink("real/text", (dir / "text").c_str()), 0);
  ASSERT_EQ(::symlink("b.bbs", (dir / "real" / "text" / "relative").c_str()), 0);
  // The chain is three links long: "chain" leads to "absolute", that to "relative" in the real
  // directory, and that to "b.bbs". Stopping after one step would return another link.
  ASSERT_EQ(::symlink((dir / "real" / "text" / "relative").c_str(), (dir / "absolute").c_str()), 0);
  ASSERT_EQ(::symlink("absolute", (dir / "chain").c_str()), 0);
  PosixFileSystem files;
  for (const std::filesystem::path& path :
       {dir / "real" / "text" / "b.bbs", dir / "text" / "b.bbs", dir / "text" / "relative",
        dir / "absolute", dir / "chain"}) {
    SCOPED_TRACE(path);
    OsResult<std::string> behind = files.pathPastLinks(path.string());
    ASSERT_FALSE(behind.failed);
    // Both checks are needed. The comparison below follows links itself and would accept a path
    // that still ends in one, so this one looks at the last name alone.
    EXPECT_FALSE(S_ISLNK(statOf(behind.value).st_mode)) << behind.value;
    EXPECT_TRUE(std::filesystem::equivalent(behind.value, dir / "real" / "text" / "b.bbs"));
  }
  // Resolving the path has left the link itself in place.
  EXPECT_TRUE(S_ISLNK(statOf(dir / "chain").st_mode));
  // The link exists but its target does not, and the answer is the same as for a name that is
  // missing altogether.
  ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
  EXPECT_EQ(files.pathPastLinks((dir / "dangling").string()).osError, os_error::kFileNotFound);
  EXPECT_EQ(files.pathPastLinks((dir / "none").string()).osError, os_error::kFileNotFound);
}

TEST(PosixFileSystem, AppendingAtTheEndWritesBehindWhatOthersAppended) {
  TemporaryDirectory dir;
  writeFile(dir / "b.bbs", "old\x1a");
  PosixFileSystem files;
  Handle handle = files.openForUpdate((dir / "b.bbs").string()).value;
  // Offset 3 is the marker byte of the four-byte file. Writing "mine" over it gives "oldmine",
  // with the handle's position at 7.
  ASSERT_EQ(files.seek(handle, 3, SeekOrigin::Start).value, 3u);
  ASSERT_EQ(files.write(handle, "mine", 4).value, 4u);
  ASSERT_FALSE(files.appendAtEnd(handle).failed);
  int other = ::open((dir / "b.bbs").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_EQ(::write(other, "THEIRS", 6), 6);
  ::close(other);
  // The other descriptor has meanwhile brought the file to 13 bytes. A write at the old position 7
  // would give "oldminemoreRS"; in append mode the system moves to the current end as part of each
  // write.
  ASSERT_EQ(files.write(handle, "more", 4).value, 4u);
  EXPECT_TRUE(files.close(handle).ok());
  EXPECT_EQ(readFile(dir / "b.bbs"), "oldmineTHEIRSmore");
}

// Every write to /dev/full fails with ENOSPC. It comes back as a success with a count of 0, so a
// caller has to compare the count with what it asked for to notice a full disk.
TEST(PosixFileSystem, FullDiskIsAShortWrite) {
  PosixFileSystem files;
  auto full = files.openForUpdate("/dev/full");
  ASSERT_FALSE(full.failed);
  auto written = files.write(full.value, "abc", 3);
  EXPECT_FALSE(written.failed);
  EXPECT_EQ(written.value, 0u);
  EXPECT_TRUE(files.close(full.value).ok());
}

TEST(PosixFileSystem, TellsDevicesAndPipes) {
  TemporaryDirectory dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  PosixFileSystem files;
  auto null = files.openForReading("/dev/null");
  EXPECT_EQ(files.describe(null.value).value.kind, DeviceKind::CharacterDevice);
  EXPECT_TRUE(files.close(null.value).ok());

  // On Linux a FIFO opened for both reading and writing opens at once. Opened for reading alone it
  // would wait for a writer, and this test has none.
  auto fifo = files.openForUpdate((dir / "fifo").string());
  Handle handle = fifo.value;
  EXPECT_EQ(files.describe(handle).value.kind, DeviceKind::Pipe);
  EXPECT_TRUE(files.seek(handle, 0, SeekOrigin::Start).failed);
  EXPECT_TRUE(files.close(handle).ok());
}

}  // namespace
}  // namespace parmoden::platform
