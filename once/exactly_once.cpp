// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "once/exactly_once.h"

#include <algorithm>
#include <cstddef>
#include <random>
#include <string_view>

#include "failure/os_error_map.h"
#include "io/control_bytes.h"
#include "io/whole_writes.h"
#include "once/durable_file.h"
#include "once/state_text.h"

namespace parmoden::once {
namespace {

// Enough to hold a journal with the longest path a record may have.
constexpr std::size_t kLargestStateFile = 16384;
// How many bytes before the point a run stopped are compared, besides the log's first 128, however
// large the block the log is read in.
constexpr std::uint64_t kTailLength = 64;
constexpr std::size_t kHeadLength = 128;

std::uint64_t newRunNumber() {
  std::random_device source;
  return (static_cast<std::uint64_t>(source()) << 32) ^ source();
}

// A record or journal that is there but is no whole file of its kind: a run cannot tell what it
// held, so it stops before it changes anything (51, the old services' "invalid data").
[[noreturn]] void refuseDamaged(failure::RunRule rule) {
  throw failure::RunError(failure::mapOsError(platform::os_error::kInvalidData), {}, rule);
}

bool headMatches(const LogRecord& record, std::string_view firstBytes) {
  return record.headLength <= firstBytes.size() &&
         fingerprintOf(firstBytes.substr(0, record.headLength)) == record.headFingerprint;
}

}  // namespace

std::string journalNameOf(const bulletin::BulletinWriter& bulletin) {
  return bulletin.name() + std::string(kJournalSuffix);
}

ResumePoint ExactlyOnce::resume(log::LogReader& logReader, bulletin::BulletinWriter& bulletin) {
  JournalFinding found = findJournal(bulletin);
  if (found.state == JournalFinding::State::RunToPutBack) {
    const BulletinJournal& journal = *found.journal;
    bulletin.putBack(journal.oldSize, journal.appendStart, journal.oldBytes);
    bulletin.makeDurable();
  }
  if (found.state != JournalFinding::State::None)
    failure::valueOrRaise(files_.remove(journalNameOf(bulletin)));
  ResumePoint point = findResumePoint(logReader);
  logChanged_ = point.reason == ResumePoint::Reason::AnotherFile ||
                point.reason == ResumePoint::Reason::Changed;
  return point;
}

JournalFinding ExactlyOnce::findJournal(const bulletin::BulletinWriter& bulletin) {
  std::optional<std::string> text =
      readStateFile(files_, openFiles_, journalNameOf(bulletin), kLargestStateFile);
  if (!text) return {};
  std::optional<BulletinJournal> journal = parseJournal(*text);
  if (!journal) refuseDamaged(failure::RunRule::DamagedJournal);
  if (runFinished(*journal)) return {JournalFinding::State::RunFinished, journal};
  // The bulletin was replaced since (a rotation, a copy renamed over it): whether the new file
  // holds the cut-off run's lines cannot be told, and a put-back there would cut another file.
  if (journal->bulletin != bulletin.file().identity)
    refuseDamaged(failure::RunRule::JournalOfAnotherFile);
  return {JournalFinding::State::RunToPutBack, journal};
}

void ExactlyOnce::refuseWhileARunWaits(const bulletin::BulletinWriter& bulletin) {
  if (findJournal(bulletin).state != JournalFinding::State::RunToPutBack) return;
  throw failure::RunError(failure::mapOsError(platform::os_error::kLockViolation), {},
                          failure::RunRule::JournalWaits);
}

// The run finished once its record names it; the journal was to go right after.
bool ExactlyOnce::runFinished(const BulletinJournal& journal) {
  std::optional<std::string> text =
      readStateFile(files_, openFiles_, journal.recordPath, kLargestStateFile);
  if (!text) return false;
  std::optional<LogRecord> record = parseRecord(*text);
  if (!record) refuseDamaged(failure::RunRule::DamagedRecord);
  return record->run == journal.run;
}

ResumePoint ExactlyOnce::findResumePoint(log::LogReader& logReader) {
  using Reason = ResumePoint::Reason;
  if (!logReader.isDiskFile()) return {0, Reason::NotADiskFile};
  firstBytes_ = std::string(logReader.bufferedBytes().substr(0, kHeadLength));
  std::optional<std::string> text =
      readStateFile(files_, openFiles_, kRecordName, kLargestStateFile);
  if (!text) return {0, Reason::NoRecord};
  std::optional<LogRecord> record = parseRecord(*text);
  if (!record) refuseDamaged(failure::RunRule::DamagedRecord);
  if (record->log != logReader.file()->identity) return {0, Reason::AnotherFile};
  if (!headMatches(*record, firstBytes_)) return {0, Reason::Changed};
  std::string_view tail = logReader.bytesFrom(record->offset - record->tailLength);
  if (tail.size() < record->tailLength ||
      fingerprintOf(tail.substr(0, record->tailLength)) != record->tailFingerprint) {
    logReader.bytesFrom(0);
    return {0, Reason::Changed};
  }
  logReader.skip(record->tailLength);
  // A CR the last run read as the log's last byte may have got its LF since.
  if (record->tailLength > 0 && tail[record->tailLength - 1] == io::kCarriageReturn)
    logReader.skipLineFeed();
  return {record->offset, Reason::BehindLastRun};
}

void ExactlyOnce::beginAppending(bulletin::BulletinWriter& bulletin) {
  BulletinJournal journal;
  journal.bulletin = bulletin.file().identity;
  journal.oldSize = bulletin.oldSize();
  journal.appendStart = bulletin.appendStart();
  journal.oldBytes = bulletin.readOldBytes();
  journal.recordPath = failure::valueOrRaise(files_.workingDirectory()) + "/" + kRecordName;
  journal.run = newRunNumber();
  journalName_ = journalNameOf(bulletin);
  // Set first, so that a failure after the journal's rename is put back with it.
  journal_ = journal;
  // Under the journal's name there is never half a journal, which no run could act on.
  replaceFileDurably(files_, openFiles_, journalName_,
                     bulletin.name() + std::string(kNewJournalSuffix), formatJournal(journal));
  termination_.putBackOnTermination(platform::PutBack{
      bulletin.handle(), journal.oldSize, journal.appendStart, journal.oldBytes, journalName_});
}

LogRecord ExactlyOnce::recordOf(log::LogReader& logReader) {
  LogRecord record;
  record.log = logReader.file()->identity;
  record.offset = logReader.offset();
  record.headLength = std::min<std::uint64_t>(record.offset, firstBytes_.size());
  record.headFingerprint =
      fingerprintOf(std::string_view(firstBytes_).substr(0, record.headLength));
  record.tailLength = std::min(record.offset, kTailLength);
  std::string_view tail = logReader.bytesFrom(record.offset - record.tailLength);
  record.tailFingerprint = fingerprintOf(tail.substr(0, record.tailLength));
  record.run = journal_ ? journal_->run : newRunNumber();
  recordRun_ = record.run;
  return record;
}

void ExactlyOnce::commit(log::LogReader& logReader, bulletin::BulletinWriter& bulletin) {
  if (!journal_) {
    // With no line appended, the record is written only when it no longer fits the log: a log
    // rewritten later with the same first bytes is then read from its start.
    if (logChanged_) {
      replaceRecord(logReader);
      static_cast<void>(files_.syncDirectoryOf(kRecordName));
    }
    return;
  }
  bulletin.makeDurable();
  if (logReader.isDiskFile()) {
    replaceRecord(logReader);
  } else {
    termination_.cancelPutBackOnTermination();
  }
  journal_.reset();
  // Until the record's new name is durable, the journal stays for a run after a power loss.
  if (files_.syncDirectoryOf(kRecordName).ok()) io::removeQuietly(files_, journalName_);
}

void ExactlyOnce::replaceRecord(log::LogReader& logReader) {
  recordBegun_ = true;
  // Its name need not be durable: the rename is atomic, and until the rename is durable the
  // journal stays.
  writeNewFileDurably(files_, openFiles_, kNewRecordName, formatRecord(recordOf(logReader)));
  // From the rename on, the run has finished: a signal no longer takes it back.
  termination_.cancelPutBackOnTermination();
  renameRecord();
  recordBegun_ = false;
}

// A rename that reports a failure may still have taken place, as on a network file system that
// lost its answer: the record then names this run, which has finished.
void ExactlyOnce::renameRecord() {
  platform::OsResult<platform::Done> renamed = files_.rename(kNewRecordName, kRecordName);
  if (renamed.ok() || recordNamesThisRun()) return;
  failure::raiseFailureOf(renamed);
}

bool ExactlyOnce::recordNamesThisRun() {
  try {
    std::optional<std::string> text =
        readStateFile(files_, openFiles_, kRecordName, kLargestStateFile);
    std::optional<LogRecord> record = text ? parseRecord(*text) : std::nullopt;
    return record && record->run == recordRun_;
  } catch (const failure::RunError&) {
    return false;
  }
}

void ExactlyOnce::putBackAfterFailure(bulletin::BulletinWriter& bulletin) noexcept {
  if (!journal_) {
    if (recordBegun_) io::removeQuietly(files_, kNewRecordName);
    return;
  }
  termination_.cancelPutBackOnTermination();
  const BulletinJournal journal = *journal_;
  journal_.reset();
  try {
    bulletin.putBack(journal.oldSize, journal.appendStart, journal.oldBytes);
    bulletin.makeDurable();
    if (recordBegun_) io::removeQuietly(files_, kNewRecordName);
    io::removeQuietly(files_, journalName_);
  } catch (...) {
    // The journal stays, and the next run puts the bulletin back.
  }
}

}  // namespace parmoden::once
