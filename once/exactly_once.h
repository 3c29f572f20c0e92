// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bulletin/bulletin_writer.h"
#include "io/open_file_list.h"
#include "log/log_reader.h"
#include "once/bulletin_journal.h"
#include "once/log_record.h"
#include "platform/file_system.h"
#include "platform/termination_guard.h"

namespace parmoden::once {

// The record of a configuration lies beside its PARMODEN.CFG, in the current directory.
inline constexpr const char* kRecordName = "PARMODEN.POS";
inline constexpr const char* kNewRecordName = "PARMODEN.POS.new";

// Where a run starts in the log, and why there.
struct ResumePoint {
  enum class Reason { NoRecord, NotADiskFile, AnotherFile, Changed, BehindLastRun };
  std::uint64_t offset = 0;
  Reason reason = Reason::NoRecord;
};

// A journal that a run left beside the bulletin, as the next run will take it.
struct JournalFinding {
  enum class State { None, RunFinished, RunToPutBack };
  State state = State::None;
  std::optional<BulletinJournal> journal;
};

// The journal beside the bulletin, named after the name the bulletin was opened by.
std::string journalNameOf(const bulletin::BulletinWriter& bulletin);

// Each log line reaches the bulletin once, and a run appends all its lines or none. A run reads
// only what its configuration's last good run did not; it writes a journal before its first write
// and removes it after its last, so that what a failed, killed or cut-off run appended is taken
// back, by the run itself or by the next one.
class ExactlyOnce {
 public:
  ExactlyOnce(platform::FileSystem& files, platform::TerminationGuard& termination,
              io::OpenFileList& openFiles)
      : files_(files), termination_(termination), openFiles_(openFiles) {}

  // Under the bulletin's lock, before anything is appended: takes back what a run that was cut
  // off appended, then moves the log behind what this configuration's last good run read.
  ResumePoint resume(log::LogReader& logReader, bulletin::BulletinWriter& bulletin);
  // Before the first write.
  void beginAppending(bulletin::BulletinWriter& bulletin);
  // After the last write: the lines are made durable, then the record, then the journal goes.
  void commit(log::LogReader& logReader, bulletin::BulletinWriter& bulletin);
  // Refuses to go on while a run that was cut off waits to be put back into the bulletin: its lines
  // must go before the file is replaced by one that no journal describes.
  void refuseWhileARunWaits(const bulletin::BulletinWriter& bulletin);
  // After a failure, before it is reported; a failure here leaves the journal to the next run.
  void putBackAfterFailure(bulletin::BulletinWriter& bulletin) noexcept;

  // What resume would find; reads and changes nothing but the log's place. A record or journal
  // that cannot be trusted (not a plain file, another user's in a shared directory, not a whole
  // file of its kind) is refused at once, before anything changes.
  ResumePoint findResumePoint(log::LogReader& logReader);
  JournalFinding findJournal(const bulletin::BulletinWriter& bulletin);

 private:
  bool runFinished(const BulletinJournal& journal);
  LogRecord recordOf(log::LogReader& logReader);
  void replaceRecord(log::LogReader& logReader);
  void renameRecord();
  bool recordNamesThisRun();

  platform::FileSystem& files_;
  platform::TerminationGuard& termination_;
  io::OpenFileList& openFiles_;
  std::string firstBytes_;  // of the log, as the open read them
  std::optional<BulletinJournal> journal_;
  std::string journalName_;
  bool recordBegun_ = false;
  std::uint64_t recordRun_ = 0;
  // The record no longer tells where this log's read lines end: another file, or one cut short or
  // written anew.
  bool logChanged_ = false;
};

}  // namespace parmoden::once
