// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// The figures the README gives a sysop (sizes, counts of mail runs) and HACKING.md gives a
// developer (counts of system calls) measured again on the built programs, so that they cannot
// drift from what the programs do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace parmoden::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStrace = "/usr/bin/strace";
constexpr const char* kGzip = "/usr/bin/gzip";
// As many copies of the example bulletin as the README's larger page is measured on.
constexpr int kCopiesOfTheExample = 21;

// A document of the source tree with every line end and run of blanks as one space, since its text
// is wrapped.
std::string documentText(const std::string& name) {
  std::string text = readFile(fs::path(PARMODEN_EXAMPLE_DIR).parent_path() / name);
  std::string joined;
  for (char byte : text) {
    char blank = byte == '\n' ? ' ' : byte;
    if (blank == ' ' && !joined.empty() && joined.back() == ' ') continue;
    joined += blank;
  }
  return joined;
}

// The pieces joined into one text; a stream, since g++ 12 takes long chains of + for overlapping
// copies (-Wrestrict).
template <typename... Pieces>
std::string joined(const Pieces&... pieces) {
  std::ostringstream text;
  (text << ... << pieces);
  return text.str();
}

template <typename... Pieces>
void expectIn(const std::string& document, const Pieces&... pieces) {
  const std::string text = joined(pieces...);
  EXPECT_NE(documentText(document).find(text), std::string::npos)
      << document << " does not say: " << text;
}

template <typename... Pieces>
void expectInReadme(const Pieces&... pieces) {
  expectIn("README.md", pieces...);
}

template <typename... Pieces>
void expectInHacking(const Pieces&... pieces) {
  expectIn("HACKING.md", pieces...);
}

// 3158 as the README writes it, 3,158.
std::string withThousands(std::uintmax_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[at]);
  }
  return grouped;
}

// Tenths of a kilobyte, as "1.0 KB".
std::string kilobytes(std::uintmax_t bytes) {
  std::uintmax_t tenths = (bytes + 50) / 100;
  return joined(tenths / 10, ".", tenths % 10, " KB");
}

std::string numberWord(std::size_t number) {
  const std::vector<std::string> words = {"no", "one", "two", "three", "four", "five"};
  return number < words.size() ? words[number] : std::to_string(number);
}

std::size_t mailRunsIn(const std::string& bulletin) {
  std::size_t runs = 0;
  for (std::size_t at = bulletin.find("Started at"); at != std::string::npos;
       at = bulletin.find("Started at", at + 1))
    ++runs;
  return runs;
}

// A fresh copy of the example, as the quick start runs it.
void copyExample(const fs::path& directory) {
  for (const char* name : {"PARMODEN.CFG", "toss.log"})
    fs::copy_file(fs::path(PARMODEN_EXAMPLE_DIR) / name, directory / name);
}

ChildOutcome run(const fs::path& directory, std::vector<std::string> arguments) {
  ChildOptions options = inDirectory(directory);
  options.arguments = std::move(arguments);
  return runChild(options);
}

TEST(DocumentationDrift, TheExampleRunsFiguresAreTheReadmes) {
  TemporaryDirectory dir;
  copyExample(dir.path());
  ChildOutcome verbose = run(dir.path(), {"--verbose", "--exactly-once"});
  ASSERT_EQ(verbose.exitStatus, 0) << verbose.standardError;
  const std::string line = verbose.standardError.substr(0, verbose.standardError.find(';'));
  expectInReadme(" ", line, " With `--exactly-once`");

  const std::string bulletin = readFile(dir / "bulletin.bbs");
  expectInReadme("the example bulletin (", withThousands(bulletin.size()), " bytes, ",
                 numberWord(mailRunsIn(bulletin)), " mail runs)");

  writeFile(dir / "toss.log", readFile(dir / "toss.log"));  // the same log, rewritten in place
  ChildOutcome again = run(dir.path(), {"--verbose", "--exactly-once"});
  const std::string logSize = std::to_string(fs::file_size(dir / "toss.log"));
  EXPECT_NE(again.standardError.find(joined("; the log's first ", logSize, " bytes skipped")),
            std::string::npos)
      << again.standardError;
  expectInReadme("(`; the log's first ", logSize, " bytes skipped as already appended`");
}

std::uintmax_t gzippedSize(const fs::path& file) {
  ChildOptions options = inDirectory(file.parent_path());
  options.arguments = {"-c", file.string()};
  return runChild(options, kGzip).standardOutput.size();
}

TEST(DocumentationDrift, ThePageSizesAreTheReadmes) {
  TemporaryDirectory dir;
  copyExample(dir.path());
  ASSERT_EQ(run(dir.path(), {}).exitStatus, 0);
  const std::string bulletin = readFile(dir / "bulletin.bbs");
  std::string copies;
  for (int copy = 0; copy < kCopiesOfTheExample; ++copy) copies += bulletin;
  // Under the same name, so that the page's title is the same.
  fs::create_directory(dir / "copies");
  writeFile(dir / "copies" / "bulletin.bbs", copies);
  for (const fs::path& where : {dir.path(), dir / "copies"}) {
    ChildOptions options = inDirectory(where);
    options.arguments = {"--html", "-o", "bulletin.html", "bulletin.bbs"};
    ASSERT_EQ(runChild(options, ATXCAT_BINARY).exitStatus, 0) << where;
  }
  const std::string page = readFile(dir / "bulletin.html");
  ASSERT_NE(page.find("</head>"), std::string::npos);
  const std::size_t head = page.find("</head>") + std::string("</head>").size();
  expectInReadme(
      "the example bulletin (", withThousands(bulletin.size()), " bytes, ",
      numberWord(mailRunsIn(bulletin)), " mail runs) makes a page of ", withThousands(page.size()),
      " bytes, ", kilobytes(head), " of it the head with the style; a bulletin of ",
      std::to_string(kCopiesOfTheExample), " copies of it (", withThousands(copies.size()),
      " bytes, ", std::to_string(mailRunsIn(copies)), " mail runs,");
  const std::string sizeOfLargerPage =
      joined("makes ", withThousands(fs::file_size(dir / "copies" / "bulletin.html")), " bytes");
  expectInReadme(sizeOfLargerPage);
  if (!fs::exists(kGzip)) GTEST_SKIP() << "gzip is not installed, for the compressed size";
  expectInReadme(sizeOfLargerPage, ", ", kilobytes(gzippedSize(dir / "copies" / "bulletin.html")),
                 " when compressed with `gzip`");
}

// The system calls of one run, from strace's account of it, one entry a call.
std::vector<std::string> callsOfRun(const fs::path& directory, std::vector<std::string> options) {
  std::vector<std::string> arguments = {"-o", (directory / "calls.txt").string(), PARMODEN_BINARY};
  arguments.insert(arguments.end(), options.begin(), options.end());
  ChildOptions child = inDirectory(directory);
  child.arguments = arguments;
  EXPECT_EQ(runChild(child, kStrace).exitStatus, 0);
  std::istringstream lines(readFile(directory / "calls.txt"));
  fs::remove(directory / "calls.txt");
  std::vector<std::string> calls;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("+++") && !line.starts_with("---")) calls.push_back(line);
  }
  return calls;
}

std::size_t callsNamed(const std::vector<std::string>& calls, const std::string& name) {
  return static_cast<std::size_t>(std::count_if(
      calls.begin(), calls.end(), [&](const auto& call) { return call.starts_with(name + "("); }));
}

TEST(DocumentationDrift, TheCallCountsAreThoseOfHacking) {
  if (!fs::exists(kStrace)) GTEST_SKIP() << "strace is not installed, to count the calls";
#ifdef PARMODEN_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime makes calls of its own, and LeakSanitizer does not run "
                  "under strace; the plain build counts the calls";
#endif
  TemporaryDirectory plain;
  TemporaryDirectory once;
  copyExample(plain.path());
  copyExample(once.path());
  const std::vector<std::string> plainCalls = callsOfRun(plain.path(), {});
  const std::vector<std::string> onceCalls = callsOfRun(once.path(), {"--exactly-once"});
  expectInHacking("on the example log a run makes ", std::to_string(onceCalls.size()),
                  " system calls where a plain run makes ", std::to_string(plainCalls.size()));
  expectInHacking(numberWord(callsNamed(onceCalls, "fsync") - callsNamed(plainCalls, "fsync")),
                  " `fsync`s and the signal handlers set");

  // The trim on the larger bulletin of the page's sizes, dropping runs.
  TemporaryDirectory big;
  copyExample(big.path());
  ASSERT_EQ(run(big.path(), {}).exitStatus, 0);
  std::string copies;
  for (int copy = 0; copy < kCopiesOfTheExample; ++copy) copies += readFile(big / "bulletin.bbs");
  const fs::path bulletin = big / "bulletin.bbs";
  writeFile(bulletin, copies);
  const std::vector<std::string> dropping = callsOfRun(big.path(), {"--keep-runs", "7"});
  // From the look at the bulletin's owner before the new file to the rename over the bulletin.
  auto created = std::find_if(dropping.begin(), dropping.end(), [](const std::string& call) {
    return call.find("bulletin.bbs-new\", O_RDWR|O_CREAT") != std::string::npos;
  });
  ASSERT_NE(created, dropping.end());
  auto renamed = std::find_if(created, dropping.end(),
                              [](const std::string& call) { return call.starts_with("rename("); });
  ASSERT_NE(renamed, dropping.end());
  const std::vector<std::string> writing(created - 1, renamed + 1);
  // Before it, the look for a journal of a cut-off run that must be put back first.
  auto journal = std::find_if(dropping.begin(), created, [](const std::string& call) {
    return call.find("bulletin.bbs-journal\"") != std::string::npos;
  });
  const std::size_t lookingForAJournal = static_cast<std::size_t>((created - 1) - journal);
  expectInHacking("when something is dropped, ", numberWord(lookingForAJournal),
                  " calls to see that no journal of a cut-off run waits, the copy of the kept part "
                  "and ",
                  numberWord(callsNamed(writing, "fsync")), " `fsync`s");
}

}  // namespace
}  // namespace parmoden::testing
