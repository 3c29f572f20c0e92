#include "check/configuration_check.h"

#include <array>
#include <iomanip>

#include "check/error_meaning.h"
#include "check/read_only_files.h"
#include "check/visible_bytes.h"
#include "failure/failure_report.h"
#include "failure/os_error_map.h"
#include "log/file_path.h"
#include "log/log_reader.h"
#include "run/config_reader.h"
#include "run/open_file_list.h"

namespace parmoden::check {
namespace {

// The check raises its failures with no program position; the run's own positions appear only
// in the report of a configuration failure, which comes from the run's reader.
constexpr failure::ProgramPosition kNoPosition = 0;
constexpr std::size_t kReadPieceSize = 4096;
constexpr int kFieldNameWidth = 22;

// The raw bytes of a disk file, for the warnings; a device or a pipe is left unread.
std::optional<std::string> fileBytes(platform::FileSystem& files, const std::string& name) {
  platform::OsResult opened = files.openExisting(name, platform::AccessMode::ReadOnly);
  if (opened.failed) return std::nullopt;
  run::OpenFileList openFiles(files);
  openFiles.add(platform::handleOf(opened));
  platform::OsResult kind = files.deviceKind(platform::handleOf(opened));
  if (failure::errorNumberOf(kind) != 0 ||
      static_cast<platform::DeviceKind>(kind.value) != platform::DeviceKind::DiskFile) {
    return std::nullopt;
  }
  std::string bytes;
  std::array<char, kReadPieceSize> piece{};
  for (;;) {
    platform::OsResult got = files.read(platform::handleOf(opened), piece.data(), piece.size());
    if (failure::errorNumberOf(got) != 0) return std::nullopt;
    if (got.value == 0) return bytes;
    bytes.append(piece.data(), static_cast<std::size_t>(got.value));
  }
}

LogFinding checkLog(platform::FileSystem& files, const std::string& logPath) {
  run::OpenFileList openFiles(files);
  log::LogReader log(files, openFiles);
  LogFinding finding;
  try {
    log.open(logPath, kNoPosition);
  } catch (const failure::RunError& error) {
    finding.openError = error.errorNumber();
    return finding;
  }
  try {
    finding.empty = log.atEnd(kNoPosition);
  } catch (const failure::RunError& error) {
    finding.firstReadError = error.errorNumber();
  }
  return finding;
}

BulletinFinding checkBulletin(platform::FileProbe& probe, const std::string& bulletinPath) {
  log::PreparedPath prepared;
  try {
    prepared = log::preparePath(bulletinPath, kNoPosition);
  } catch (const failure::RunError& error) {
    return BulletinFinding{error.errorNumber(), false};
  }
  if (prepared.device != log::ReservedDevice::None) {
    return BulletinFinding{failure::error_number::kDeviceNotFile, false};
  }
  platform::OsResult probed = probe.probeReadWrite(prepared.name);
  if (int errorNumber = failure::errorNumberOf(probed); errorNumber != 0) {
    return BulletinFinding{errorNumber, true};
  }
  switch (platform::probedFileOf(probed)) {
    case platform::ProbedFile::Missing:
      return BulletinFinding{0, false};
    case platform::ProbedFile::CharacterDevice:
      return BulletinFinding{failure::error_number::kDeviceNotFile, true};
    case platform::ProbedFile::Pipe:
      // The search for an old Ctrl-Z seeks, and a pipe refuses every seek.
      return BulletinFinding{failure::mapOsError(platform::os_error::kOtherError), true};
    case platform::ProbedFile::DiskFile:
      break;
  }
  return BulletinFinding{0, true};
}

void append(std::vector<Warning>& warnings, std::vector<Warning> more) {
  warnings.insert(warnings.end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
}

std::string errorText(int errorNumber) {
  return "Error " + std::to_string(errorNumber) + ": " + std::string(errorMeaning(errorNumber));
}

void printValues(const CheckReport& report, std::ostream& out) {
  out << run::kConfigFileName << " in the current directory";
  if (report.valuesRead == 0) {
    out << '\n';
    return;
  }
  out << ":\n";
  for (std::size_t index = 0; index < run::kConfigFields.size(); ++index) {
    const run::ConfigField& field = run::kConfigFields[index];
    out << std::setw(4) << index + 1 << "  " << std::left << std::setw(kFieldNameWidth)
        << field.name << std::right;
    if (index < report.valuesRead) {
      out << quotedVisible(report.values.*field.member) << '\n';
    } else {
      out << "(not read)\n";
    }
  }
}

std::string valueName(std::size_t index) {
  return "value " + std::to_string(index + 1) + ", " + std::string(run::kConfigFields[index].name);
}

void printConfigFailure(const CheckReport& report, std::ostream& out) {
  const failure::RunError& error = *report.configFailure;
  out << "\nThe configuration cannot be read: " << errorText(error.errorNumber()) << ".\n";
  if (report.valuesRead < run::kConfigFields.size()) {
    if (error.errorNumber() == failure::error_number::kNothingLeftToRead) {
      out << "Nothing is left to read where " << valueName(report.valuesRead)
          << ", should begin.\n";
    } else if (error.errorNumber() == failure::error_number::kStringTooLong) {
      out << "The " << valueName(report.valuesRead) << ", is longer than 32,750 bytes.\n";
    }
  }
  out << "A run reports: " << failure::reportText(error) << '\n';
}

void printLog(const std::string& logPath, const LogFinding& log, std::ostream& out) {
  out << "\nLog " << quotedVisible(logPath) << ": ";
  if (log.openError != 0) {
    out << "cannot be opened for reading, " << errorText(log.openError) << '\n';
  } else if (log.firstReadError != 0) {
    out << "opens, but cannot be read, " << errorText(log.firstReadError) << '\n';
  } else {
    out << "exists and can be read" << (log.empty ? ", but holds no line to translate" : "")
        << '\n';
  }
}

void printBulletin(const std::string& bulletinPath, const BulletinFinding& bulletin,
                   std::ostream& out) {
  out << "Bulletin " << quotedVisible(bulletinPath) << ": ";
  if (bulletin.isTheLog) {
    out << "is the log itself, which a run does not append to, " << errorText(bulletin.openError)
        << '\n';
  } else if (bulletin.openError != 0) {
    out << "cannot be appended to, " << errorText(bulletin.openError) << '\n';
  } else if (bulletin.exists) {
    out << "exists and can be appended to\n";
  } else {
    out << "does not exist yet, and a run can create it\n";
  }
}

void printWarnings(const std::vector<Warning>& warnings, std::ostream& out) {
  if (warnings.empty()) return;
  out << "\nWarnings:\n";
  for (const Warning& warning : warnings) out << "  - " << warning.text << '\n';
}

void printResult(int exitStatus, std::ostream& out) {
  out << '\n';
  if (exitStatus == 0) {
    out << "A run would get past its opening steps.\n";
  } else {
    out << "A run would stop with " << errorText(exitStatus) << ".\n";
  }
}

}  // namespace

int CheckReport::exitStatus() const {
  if (configFailure) return configFailure->errorNumber();
  // In the order of the run: open the log, open the bulletin, then the first end test.
  for (int errorNumber : {log ? log->openError : 0, bulletin ? bulletin->openError : 0,
                          log ? log->firstReadError : 0}) {
    if (errorNumber != 0) return errorNumber;
  }
  return 0;
}

CheckReport checkConfiguration(platform::FileSystem& files, platform::FileProbe& probe) {
  ReadOnlyFiles readOnly(files);
  CheckReport report;
  if (std::optional<std::string> bytes = fileBytes(readOnly, run::kConfigFileName)) {
    report.warnings = lineWarnings(*bytes);
  }
  run::OpenFileList openFiles(readOnly);
  try {
    run::loadConfig(readOnly, openFiles, [&report](std::size_t index, const std::string& value) {
      report.values.*run::kConfigFields[index].member = value;
      report.valuesRead = index + 1;
    });
  } catch (const failure::RunError& error) {
    report.configFailure = error;
  }
  append(report.warnings, valueWarnings(report.values, report.valuesRead));
  if (report.configFailure) return report;
  report.log = checkLog(readOnly, report.values.logPath);
  report.bulletin = checkBulletin(probe, report.values.bulletinPath);
  if (report.log->openError == 0 && report.bulletin->openError == 0 && report.bulletin->exists &&
      probe.sameFile(report.values.logPath, report.values.bulletinPath)) {
    report.bulletin->isTheLog = true;
    report.bulletin->openError = failure::mapOsError(platform::os_error::kSharingViolation);
  }
  return report;
}

void printReport(const CheckReport& report, std::ostream& out) {
  printValues(report, out);
  if (report.configFailure) printConfigFailure(report, out);
  if (report.log) printLog(report.values.logPath, *report.log, out);
  if (report.bulletin) printBulletin(report.values.bulletinPath, *report.bulletin, out);
  printWarnings(report.warnings, out);
  printResult(report.exitStatus(), out);
}

}  // namespace parmoden::check
