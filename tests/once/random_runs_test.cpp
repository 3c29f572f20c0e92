// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// Random sequences of what a board lives through: two configurations with random options feed one
// bulletin, their logs grow at any byte (mid-line too), are rotated, truncated and written anew,
// and runs under --exactly-once are killed or fail at random calls. A small model of the bulletin
// says what it must hold after each run and after a last run of each configuration. Each sequence
// has its own seed, printed when it fails; PARMODEN_RANDOM_SEQUENCES asks for more of them and
// PARMODEN_RANDOM_SEED starts at another one.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bulletin_capture.h"
#include "memory_file_system.h"
#include "once/bulletin_journal.h"
#include "once/exactly_once.h"
#include "once/log_record.h"
#include "run/run_driver.h"
#include "run_fixture.h"

namespace parmoden::testing {
namespace {

using Fault = MemoryFileSystem::Fault;

const std::string kBulletin = "/boards/bulletin.bbs";
const std::string kJournal = kBulletin + std::string(once::kJournalSuffix);
const std::string kHeader = "Old news\r\n";

struct Configuration {
  std::string directory;
  std::string log;     // its key in the file system
  std::string record;  // likewise
  run::RunOptions options;
  char tag;  // starts each of its log lines' numbers, so that no two lines are alike
};

// What the bulletin must hold, line by line, and what each configuration's last good run read.
struct Model {
  std::vector<std::string> lines;  // each with its line end
  // While a run that was cut off waits to be put back: the lines as they were before it. Whatever
  // else stands in the bulletin meanwhile goes with the put-back.
  std::optional<std::vector<std::string>> beforeCutOffRun;
  struct Read {
    std::uint64_t logInode = 0;
    std::string bytes;  // of the log, up to where the run stopped
  };
  std::optional<Read> read[2];
};

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find("\r\n");
    std::size_t length = end == std::string_view::npos ? text.size() : end + 2;
    lines.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

std::string textOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// What a run appends for these log bytes: the lines as the log reader cuts them, the last one as it
// stands even without its line end.
std::vector<std::string> appendedFor(std::string_view logBytes) {
  std::vector<std::string> logLines;
  for (std::string line : linesOf(logBytes)) {
    if (line.ends_with("\r\n")) line.resize(line.size() - 2);
    logLines.push_back(line);
  }
  return logLines.empty() ? std::vector<std::string>{} : linesOf(translated(logLines));
}

// A line starts a mail run when it shows "Quillex Started at" once its colour codes and leading
// spaces are left out; the lines before the first run stay whatever is dropped.
bool startsAMailRun(std::string_view line) {
  std::string shown;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line.substr(i, 2) == "@X" && i + 3 < line.size() &&
        std::isxdigit(static_cast<unsigned char>(line[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(line[i + 3]))) {
      i += 3;
      continue;
    }
    if (shown.empty() && line[i] == ' ') continue;
    shown += line[i];
  }
  return shown.starts_with("Quillex Started at");
}

void keepLastRuns(std::vector<std::string>& lines, std::size_t runs) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (startsAMailRun(lines[i])) starts.push_back(i);
  }
  if (starts.size() <= runs) return;
  std::size_t firstDropped = starts.front();
  std::size_t firstKept = starts[starts.size() - runs];
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i < firstDropped || i >= firstKept) kept.push_back(std::move(lines[i]));
  }
  lines = std::move(kept);
}

class Board {
 public:
  explicit Board(std::uint64_t seed) : random_(seed) {
    files_.recordsCalls = false;
    files_.directories = {".", "/boards", "/other"};
    files_.files[kBulletin] = kHeader;
    model_.lines = linesOf(kHeader);
    configurations_[0] = {std::string(MemoryFileSystem::kHome), "toss.log", once::kRecordName,
                          randomOptions(true), 'A'};
    configurations_[1] = {"/other", "/other/b.log", "/other/" + std::string(once::kRecordName),
                          randomOptions(chance(2)), 'B'};
    for (const Configuration& configuration : configurations_) {
      files_.files[configuration.directory == MemoryFileSystem::kHome
                       ? "PARMODEN.CFG"
                       : configuration.directory + "/PARMODEN.CFG"] =
          configFileText(configuration.directory == MemoryFileSystem::kHome ? "toss.log" : "b.log",
                         kBulletin);
      files_.files[configuration.log] = "";
    }
  }

  std::string description() const {
    std::string text;
    for (const Configuration& configuration : configurations_) {
      text += std::string(" ") + configuration.tag + ":" +
              (configuration.options.exactlyOnce ? " --exactly-once" : "") +
              (configuration.options.keepRuns
                   ? " --keep-runs " + std::to_string(*configuration.options.keepRuns)
                   : "");
    }
    return text;
  }

  void takeRandomStep() {
    std::size_t which = pick(2);
    switch (pick(10)) {
      case 0:
        rotate(which);
        break;
      case 1:
        unwritten_[which].clear();
        truncated_[which] = files_.files[configurations_[which].log];
        files_.files[configurations_[which].log].clear();
        trail += " truncate" + std::to_string(which);
        break;
      case 2:
        unwritten_[which].clear();
        // Written anew, or the bytes it held before it was truncated put back, as from a copy.
        if (!truncated_[which].empty() && chance(2)) {
          files_.files[configurations_[which].log] = truncated_[which];
          trail += " restore" + std::to_string(which);
        } else {
          files_.files[configurations_[which].log] = newLogText(which);
          trail += " rewrite" + std::to_string(which);
        }
        truncated_[which].clear();
        break;
      case 3:
      case 4:
        grow(which);
        break;
      default:
        run(which, chance(3));
        break;
    }
  }

  // A last run of each configuration, with nothing going wrong.
  void finish() {
    run(0, false);
    run(1, false);
    EXPECT_FALSE(files_.files.contains(kJournal));
  }

  std::string trail;  // what the sequence did, for the report of a failure

 private:
  run::RunOptions randomOptions(bool exactlyOnce) {
    run::RunOptions options{.exactlyOnce = exactlyOnce};
    if (chance(2)) options.keepRuns = 1 + pick(3);
    return options;
  }
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  bool chance(std::size_t oneIn) { return pick(oneIn) == 0; }

  // A mail run of a few rows, every line numbered apart from all others: the start and end lines
  // by their time, the rows by their name, each configuration by its date.
  std::string mailRun(std::size_t which) {
    const char tag = configurations_[which].tag;
    const std::string date = tag == 'A' ? "03-14-96" : "04-15-97";
    std::string text = "Quillex Started at " + nextTime() + " on " + date + "\r\n";
    for (std::size_t row = pick(4); row > 0; --row) {
      text += std::string("Net ") + tag + std::to_string(serial_++) + "        " +
              std::to_string(pick(99)) + "         4         0\r\n";
    }
    return text + "Quillex Ended at " + nextTime() + " on " + date + "\r\n";
  }

  std::string nextTime() {
    char time[9];
    std::snprintf(time, sizeof time, "%02zu:%02zu:%02zu", serial_ / 3600 % 24, serial_ / 60 % 60,
                  serial_ % 60);
    ++serial_;
    return time;
  }

  std::string newLogText(std::size_t which) {
    std::string text;
    for (std::size_t runs = pick(3); runs > 0; --runs) text += mailRun(which);
    return cutAtRandom(which, text);
  }

  // The mail program may be half-way through a line when a run starts; the rest comes later. A
  // CR and its LF stay together.
  std::string cutAtRandom(std::size_t which, std::string text) {
    if (text.empty() || chance(2)) return text;
    std::size_t cut = pick(text.size());
    if (cut > 0 && text[cut - 1] == '\r') ++cut;
    unwritten_[which] = text.substr(cut) + unwritten_[which];
    return text.substr(0, cut);
  }

  void grow(std::size_t which) {
    std::string more = unwritten_[which] + mailRun(which);
    unwritten_[which].clear();
    files_.files[configurations_[which].log] += cutAtRandom(which, more);
    trail += " grow" + std::to_string(which);
  }

  void rotate(std::size_t which) {
    unwritten_[which].clear();
    files_.replaceFile(configurations_[which].log, newLogText(which));
    trail += " rotate" + std::to_string(which);
  }

  int runConfiguration(MemoryFileSystem& files, const Configuration& configuration) {
    files.currentDirectoryPath = configuration.directory;
    RecordingConsole console;
    return runInMemory(files, console, configuration.options);
  }

  // Runs the configuration, under --exactly-once perhaps killed or failing at a random call, and
  // moves the model on by what the run must have done.
  void run(std::size_t which, bool withFault) {
    const Configuration& configuration = configurations_[which];
    withFault = withFault && configuration.options.exactlyOnce;
    // The mail program may write on while a run under --exactly-once reads.
    const bool growing = configuration.options.exactlyOnce && chance(4);
    std::optional<MemoryFileSystem::InjectedFault> fault;
    trail += " run" + std::to_string(which);
    if (withFault || growing) {
      MemoryFileSystem trial = files_;
      runConfiguration(trial, configuration);
      if (withFault) {
        fault = MemoryFileSystem::InjectedFault{1 + pick(trial.callCount),
                                                chance(2) ? Fault::Kill : Fault::Refuse, 5};
        trail += (fault->fault == Fault::Kill ? "-killed@" : "-failed@") +
                 std::to_string(fault->callNumber);
      }
      if (growing) {
        std::string more = unwritten_[which] + mailRun(which);
        unwritten_[which].clear();
        files_.growth = MemoryFileSystem::Growth{1 + pick(trial.callCount), configuration.log,
                                                 cutAtRandom(which, more)};
        trail += "-growing@" + std::to_string(files_.growth->afterCall);
      }
    }
    const std::string log = files_.files[configuration.log];
    const std::uint64_t logInode = files_.inodeOf(configuration.log);
    const std::optional<std::string> recordBefore = fileNamed(configuration.record);
    const std::uint64_t bulletinInode = files_.inodeOf(kBulletin);
    files_.callCount = 0;
    files_.injected = fault;
    int status = -1;
    try {
      status = runConfiguration(files_, configuration);
    } catch (const MemoryFileSystem::Killed&) {
    }
    files_.injected.reset();
    files_.killed = false;
    files_.growth.reset();
    const bool trimmed = status == 0 || files_.inodeOf(kBulletin) != bulletinInode;

    if (!configuration.options.exactlyOnce) {
      // Beside a run waiting to be put back, the lines go with the put-back and no trim is made.
      // A trim that would drop runs is refused.
      if (model_.beforeCutOffRun) {
        EXPECT_TRUE(status == 0 || (configuration.options.keepRuns && status == 70)) << status;
        EXPECT_EQ(files_.inodeOf(kBulletin), bulletinInode);
        EXPECT_TRUE(aRunWaitsToBePutBack());
        return;
      }
      EXPECT_EQ(status, 0);
      appendAndTrim(appendedFor(log), configuration, trimmed);
      expectBulletinAsModelled();
      return;
    }
    const bool finished = fileNamed(configuration.record) != recordBefore;
    if (!fault) {
      EXPECT_EQ(status, 0);
      // A log that is another file now, or no longer begins with what was read, is read from its
      // start next time too, even when there is nothing in it now: the run records that.
      const std::optional<Model::Read>& read = model_.read[which];
      if (read && !growing && (read->logInode != logInode || !log.starts_with(read->bytes))) {
        EXPECT_TRUE(finished) << "a changed log left unrecorded after" << trail;
      }
    }
    if (!finished && aRunWaitsToBePutBack()) {
      if (!model_.beforeCutOffRun) model_.beforeCutOffRun = model_.lines;
      return;
    }
    putBackCutOffRun();
    std::vector<std::string> appended;
    if (finished) {
      // How far it read, with what the mail program wrote meanwhile.
      const std::string& logNow = files_.files[configuration.log];
      std::optional<once::LogRecord> record = once::parseRecord(*fileNamed(configuration.record));
      EXPECT_TRUE(record && record->offset >= log.size() && record->offset <= logNow.size());
      if (!record) return;
      std::vector<std::vector<std::string>> ways =
          waysOfReading(which, log, logNow, record->offset);
      model_.read[which] = Model::Read{logInode, logNow.substr(0, record->offset)};
      const Model before = model_;
      for (const std::vector<std::string>& way : ways) {
        model_ = before;
        appendAndTrim(way, configuration, trimmed);
        if (files_.files[kBulletin] == textOf(model_.lines)) return;
      }
      model_ = before;
      appended = ways.front();
    }
    appendAndTrim(appended, configuration, trimmed);
    expectBulletinAsModelled();
  }

  // What a finished run may have appended: the log behind what its configuration read last, or
  // the whole log when it no longer begins with those bytes. While the mail program writes on
  // during the run, the run may have seen the log as it was or as it became, and may have taken a
  // line it found cut off at the old end as a line of its own.
  std::vector<std::vector<std::string>> waysOfReading(std::size_t which,
                                                      const std::string& logBefore,
                                                      const std::string& logNow, std::size_t end) {
    const std::optional<Model::Read>& read = model_.read[which];
    auto resumesIn = [&](const std::string& seen) {
      return read && read->logInode == files_.inodeOf(configurations_[which].log) &&
                     seen.starts_with(read->bytes)
                 ? read->bytes.size()
                 : 0;
    };
    std::vector<std::vector<std::string>> ways;
    const std::string_view now(logNow);
    for (std::size_t from : {resumesIn(logBefore), resumesIn(logNow)}) {
      ways.push_back(appendedFor(now.substr(from, end - from)));
      if (end > logBefore.size() && from <= logBefore.size()) {
        std::vector<std::string> cut = appendedFor(now.substr(from, logBefore.size() - from));
        std::vector<std::string> rest =
            appendedFor(now.substr(logBefore.size(), end - logBefore.size()));
        cut.insert(cut.end(), rest.begin(), rest.end());
        ways.push_back(std::move(cut));
      }
    }
    return ways;
  }

  // A journal names a run that has not finished: its record does not name that run.
  bool aRunWaitsToBePutBack() {
    std::optional<std::string> text = fileNamed(kJournal);
    if (!text) return false;
    std::optional<once::BulletinJournal> journal = once::parseJournal(*text);
    EXPECT_TRUE(journal) << *text;
    if (!journal) return false;
    std::optional<std::string> record = fileNamed(files_.keyOf(journal->recordPath));
    std::optional<once::LogRecord> parsed = record ? once::parseRecord(*record) : std::nullopt;
    return !parsed || parsed->run != journal->run;
  }

  void putBackCutOffRun() {
    if (!model_.beforeCutOffRun) return;
    model_.lines = *model_.beforeCutOffRun;
    model_.beforeCutOffRun.reset();
  }

  void appendAndTrim(const std::vector<std::string>& lines, const Configuration& configuration,
                     bool trimmed) {
    model_.lines.insert(model_.lines.end(), lines.begin(), lines.end());
    if (configuration.options.keepRuns && trimmed)
      keepLastRuns(model_.lines, *configuration.options.keepRuns);
  }

  void expectBulletinAsModelled() {
    EXPECT_EQ(files_.files[kBulletin], textOf(model_.lines)) << "after" << trail;
  }

  std::optional<std::string> fileNamed(const std::string& key) const {
    auto found = files_.files.find(key);
    return found == files_.files.end() ? std::nullopt : std::optional(found->second);
  }

  std::mt19937_64 random_;
  MemoryFileSystem files_;
  Configuration configurations_[2];
  Model model_;
  std::string unwritten_[2];
  std::string truncated_[2];  // what a log held before it was truncated  // of a line the mail
                              // program is still writing
  std::size_t serial_ = 0;
};

std::size_t sequenceCount() {
  const char* asked = std::getenv("PARMODEN_RANDOM_SEQUENCES");
  return asked ? std::strtoull(asked, nullptr, 10) : 300;
}

TEST(RandomRuns, EveryLineOfAnExactlyOnceConfigurationOnceWhateverTheBoardLivesThrough) {
  const char* startAt = std::getenv("PARMODEN_RANDOM_SEED");
  const std::uint64_t firstSeed = startAt ? std::strtoull(startAt, nullptr, 10) : 20261225;
  for (std::uint64_t seed = firstSeed; seed < firstSeed + sequenceCount(); ++seed) {
    Board board(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + "," + board.description());
    for (int step = 0; step < 24; ++step) board.takeRandomStep();
    board.finish();
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "the sequence: " << board.trail;
      break;
    }
  }
}

}  // namespace
}  // namespace parmoden::testing
