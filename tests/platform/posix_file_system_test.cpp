#include "platform/posix_file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.h"

namespace parmoden::platform {
namespace {

using testing::TemporaryDirectory;
using testing::writeFile;

mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

TEST(PosixFileSystem, MissingFileTellsFileFromPathNotFound) {
  TemporaryDirectory dir;
  writeFile(dir / "plain", "x");
  PosixFileSystem files;
  struct Case {
    std::string path;
    int osError;
  };
  for (const Case& c : {Case{(dir / "none").string(), os_error::kFileNotFound},
                        Case{(dir / "nodir/none").string(), os_error::kPathNotFound},
                        Case{(dir / "plain/none").string(), os_error::kPathNotFound},
                        Case{std::string(5000, 'n'), os_error::kPathNotFound}}) {
    OsResult opened = files.openExisting(c.path, AccessMode::ReadOnly);
    EXPECT_TRUE(opened.failed) << c.path;
    EXPECT_EQ(opened.osError, c.osError) << c.path;
    EXPECT_FALSE(opened.hasDeviceError());
  }
}

TEST(PosixFileSystem, RefusalsComeBackAsExtendedCodes) {
  TemporaryDirectory dir;
  writeFile(dir / "plain", "x");
  ::mkdir((dir / "adir").c_str(), 0777);
  PosixFileSystem files;

  EXPECT_EQ(files.openExisting((dir / "adir").string(), AccessMode::ReadWrite).osError,
            os_error::kAccessDenied);
  EXPECT_EQ(files.create((dir / "plain").string()).osError, os_error::kOtherError);

  OsResult directory = files.openExisting((dir / "adir").string(), AccessMode::ReadOnly);
  ASSERT_FALSE(directory.failed);
  char byte = 0;
  EXPECT_EQ(files.read(handleOf(directory), &byte, 1).osError, os_error::kAccessDenied);
  EXPECT_FALSE(files.close(handleOf(directory)).failed);

  OsResult readOnly = files.openExisting((dir / "plain").string(), AccessMode::ReadOnly);
  EXPECT_EQ(files.write(handleOf(readOnly), "y", 1).osError, os_error::kInvalidHandle);
  files.close(handleOf(readOnly));
  EXPECT_EQ(files.close(handleOf(readOnly)).osError, os_error::kInvalidHandle);
}

TEST(PosixFileSystem, CreatesReadsSeeksAndWrites) {
  TemporaryDirectory dir;
  PosixFileSystem files;
  OsResult created = files.create((dir / "new").string());
  ASSERT_FALSE(created.failed);
  Handle handle = handleOf(created);
  EXPECT_EQ(files.write(handle, "hello", 5).value, 5u);
  EXPECT_EQ(files.seek(handle, 0, SeekOrigin::End).value, 5u);
  EXPECT_EQ(files.seek(handle, 1, SeekOrigin::Start).value, 1u);
  char bytes[8] = {};
  EXPECT_EQ(files.read(handle, bytes, sizeof bytes).value, 4u);
  EXPECT_EQ(std::string(bytes, 4), "ello");
  EXPECT_EQ(files.deviceKind(handle).value, static_cast<std::uint64_t>(DeviceKind::DiskFile));
  EXPECT_FALSE(files.close(handle).failed);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "new").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u & ~currentUmask());
}

TEST(PosixFileSystem, FullDiskIsAShortWrite) {
  PosixFileSystem files;
  OsResult full = files.openExisting("/dev/full", AccessMode::ReadWrite);
  ASSERT_FALSE(full.failed);
  OsResult written = files.write(handleOf(full), "abc", 3);
  EXPECT_FALSE(written.failed);
  EXPECT_EQ(written.value, 0u);
  files.close(handleOf(full));
}

TEST(PosixFileSystem, TellsDevicesPipesAndWaitingInput) {
  TemporaryDirectory dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  PosixFileSystem files;
  OsResult null = files.openExisting("/dev/null", AccessMode::ReadOnly);
  EXPECT_EQ(files.deviceKind(handleOf(null)).value,
            static_cast<std::uint64_t>(DeviceKind::CharacterDevice));
  EXPECT_FALSE(files.setRawMode(handleOf(null)).failed) << "no terminal, nothing to switch";
  files.close(handleOf(null));

  OsResult fifo = files.openExisting((dir / "fifo").string(), AccessMode::ReadWrite);
  Handle handle = handleOf(fifo);
  EXPECT_EQ(files.deviceKind(handle).value, static_cast<std::uint64_t>(DeviceKind::Pipe));
  EXPECT_EQ(files.inputWaiting(handle).value, 0u);
  files.write(handle, "x", 1);
  EXPECT_EQ(files.inputWaiting(handle).value, 1u);
  EXPECT_TRUE(files.seek(handle, 0, SeekOrigin::Start).failed);
  files.close(handle);
}

}  // namespace
}  // namespace parmoden::platform
