#include "run/config_reader.h"

#include "log/file_path.h"
#include "log/open_for_reading.h"
#include "log/staged_text.h"

namespace parmoden::run {
namespace {

constexpr failure::ProgramPosition kOpenConfigPosition = 265;
constexpr failure::ProgramPosition kFirstValuePosition = 275;
constexpr failure::ProgramPosition kValuePositionStep = 17;
constexpr failure::ProgramPosition kCloseConfigPosition = 527;

constexpr int kSpace = 0x20;
constexpr int kQuote = 0x22;
constexpr int kComma = 0x2C;
constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;
constexpr int kTab = 0x09;
constexpr int kEndOfText = 0x1A;
constexpr int kNoByte = log::ReadBlock::kNoByte;

failure::ProgramPosition valuePosition(std::size_t k) {
  return kFirstValuePosition + kValuePositionStep * static_cast<failure::ProgramPosition>(k);
}

}  // namespace

std::string ConfigReader::readValue(failure::ProgramPosition programPosition) {
  while (block_.peek(programPosition) == kSpace) block_.consume();
  int first = block_.peek(programPosition);
  if (first == kNoByte || first == kEndOfText) {
    failure::raiseRunError(failure::error_number::kNothingLeftToRead, programPosition);
  }
  if (first == kQuote) return readQuotedValue(programPosition);
  return readUnquotedValue(programPosition);
}

std::string ConfigReader::readQuotedValue(failure::ProgramPosition programPosition) {
  block_.consume();
  log::StagedText value;
  for (int next = block_.peek(programPosition); next != kNoByte;
       next = block_.peek(programPosition)) {
    block_.consume();
    if (next == kQuote) {
      skipAfterClosingQuote(programPosition);
      break;
    }
    value.add(static_cast<char>(next), programPosition);
  }
  return value.take(programPosition);
}

void ConfigReader::skipAfterClosingQuote(failure::ProgramPosition programPosition) {
  for (;;) {
    int next = block_.peek(programPosition);
    if (next == kSpace || next == kTab || next == kLineFeed) {
      block_.consume();
    } else if (next == kCarriageReturn) {
      block_.consume();
      consumeLineFeedAfterCarriageReturn(programPosition);
      return;
    } else {
      if (next == kComma) block_.consume();
      return;
    }
  }
}

std::string ConfigReader::readUnquotedValue(failure::ProgramPosition programPosition) {
  log::StagedText value;
  for (;;) {
    int next = block_.peek(programPosition);
    if (next == kNoByte || next == kEndOfText) break;
    block_.consume();
    if (next == kComma) break;
    if (next == kCarriageReturn) {
      consumeLineFeedAfterCarriageReturn(programPosition);
      break;
    }
    if (next == kLineFeed || next == kTab) continue;
    value.add(static_cast<char>(next), programPosition);
  }
  return value.take(programPosition);
}

// The LF may stand in the next block when the CR ended this one; peek refills for it.
void ConfigReader::consumeLineFeedAfterCarriageReturn(failure::ProgramPosition programPosition) {
  if (block_.peek(programPosition) == kLineFeed) block_.consume();
}

BulletinConfig loadConfig(platform::FileSystem& files, OpenFileList& openFiles,
                          const ValueObserver& observeValue) {
  log::PreparedPath prepared = log::preparePath(kConfigFileName, kOpenConfigPosition);
  log::OpenedFile opened =
      log::openForReading(files, openFiles, prepared.name, kOpenConfigPosition);
  ConfigReader reader(files, opened.handle, opened.kind);
  reader.start(kOpenConfigPosition);
  BulletinConfig config;
  for (std::size_t k = 0; k < kConfigFields.size(); ++k) {
    config.*kConfigFields[k].member = reader.readValue(valuePosition(k));
    if (observeValue) observeValue(k, config.*kConfigFields[k].member);
  }
  openFiles.close(opened.handle, kCloseConfigPosition);
  return config;
}

}  // namespace parmoden::run
