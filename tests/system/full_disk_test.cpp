// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// A file-size limit stands in for a disk that fills up while a conference row is written.

#include <gtest/gtest.h>

#include <filesystem>

#include "child_process.h"

namespace parmoden::testing {
namespace {

namespace fs = std::filesystem;

const std::string kConfig =
    "toss.log\r\nb.bbs\r\n9\r\nE\r\nB\r\nF\r\nE\r\nB\r\nB\r\nF\r\nB\r\nF\r\nB\r\nF\r\nA\r\n";
const std::string kLog =
    "Quillex Started at 21:05:33 on 03-14-96\r\n"
    "Local Sysop Chat                                12         4         0\r\n";
const std::string kStartBulletinLine =
    "@X0EQuillex @X0BStarted at @X0F21:05:33 @X0B on @X0F03-14-96@X0B.\r\n";
const std::string kRowUpToImported = "@X0F    @X0ALocal Sysop Chat" + std::string(24 + 2, ' ');
const std::string kRowFromImported = "@X0F      12  @X0F       4  @X0F       0\r\n";

struct LimitCase {
  const char* name;
  std::size_t limitIntoImported;  // bytes of the imported item the limit lets through
};

class FullDisk : public ::testing::TestWithParam<LimitCase> {};

// A write across the limit takes the bytes up to it; a write at the limit takes none (EFBIG).
// Both are a disk that took fewer bytes than asked.
TEST_P(FullDisk, InTheImportedItemOfARowGives61At1757) {
  TemporaryDirectory dir;
  writeFile(dir / "PARMODEN.CFG", kConfig);
  writeFile(dir / "toss.log", kLog);
  const std::string whole = kStartBulletinLine + kRowUpToImported + kRowFromImported;
  const std::size_t limit =
      kStartBulletinLine.size() + kRowUpToImported.size() + GetParam().limitIntoImported;

  ChildOptions options = inDirectory(dir.path());
  options.fileSizeLimit = limit;
  ChildOutcome outcome = runChild(options);

  EXPECT_EQ(outcome.standardError, "Error 61 at pgm-ctr: 1757\n");
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(outcome.exitStatus, 61);
  EXPECT_EQ(readFile(dir / "b.bbs"), whole.substr(0, limit));
}

INSTANTIATE_TEST_SUITE_P(Limits, FullDisk,
                         ::testing::Values(LimitCase{"acrossTheLimit", 5},
                                           LimitCase{"atTheLimit", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A quota is a full disk too: the write that reaches it is refused as ENOSPC, EFBIG or EDQUOT
// alike, each made to fail here by strace at the run's first write, the start line's text.
TEST(FullDisk, EveryRefusalOfAFullDiskGives61) {
#ifdef PARMODEN_SANITIZED
  GTEST_SKIP() << "the sanitizers make writes of their own before the run's first one, and "
                  "LeakSanitizer does not run under strace; the plain builds check it";
#endif
  const fs::path strace = "/usr/bin/strace";
  if (!fs::exists(strace)) GTEST_SKIP() << "needs strace, to refuse a write";
  for (const char* error : {"ENOSPC", "EFBIG", "EDQUOT"}) {
    SCOPED_TRACE(error);
    TemporaryDirectory dir;
    writeFile(dir / "PARMODEN.CFG", kConfig);
    writeFile(dir / "toss.log", kLog);
    ChildOptions options = inDirectory(dir.path());
    options.arguments = {"-qq",
                         "-o",
                         "/dev/null",
                         "-e",
                         "trace=write",
                         "-e",
                         std::string("inject=write:error=") + error + ":when=1",
                         PARMODEN_BINARY};
    ChildOutcome outcome = runChild(options, strace.string());
    EXPECT_EQ(outcome.standardError, "Error 61 at pgm-ctr: 1066\n");
    EXPECT_EQ(outcome.exitStatus, 61);
    EXPECT_EQ(readFile(dir / "b.bbs"), "");
  }
}

}  // namespace
}  // namespace parmoden::testing
