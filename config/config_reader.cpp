// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "config/config_reader.h"

#include "failure/program_positions.h"
#include "io/bounded_text.h"
#include "io/control_bytes.h"
#include "io/file_path.h"
#include "io/open_for_reading.h"

namespace parmoden::config {
namespace {

using namespace io;
using failure::atStep;
namespace position = failure::position;

constexpr int kNoByte = BlockReader::kNoByte;

static_assert(kConfigFields.size() == position::kConfigValueCount);

bool isBlank(int byte) {
  return byte == kSpace || byte == kTab || byte == kLineFeed || byte == kCarriageReturn;
}

}  // namespace

ConfigValue ConfigReader::readValue() {
  while (block_.peek() == kSpace) consume(kSpace);
  int first = block_.peek();
  if (first == kNoByte || first == kCtrlZ) {
    failure::raiseRunError(failure::error_number::kNothingLeftToRead);
  }
  std::size_t line = line_;
  ConfigValue value = first == kQuote ? readQuotedValue() : readUnquotedValue();
  value.line = line;
  value.endLine = line_;
  return value;
}

// Lines are counted as an editor shows them: CR LF, CR or LF alone ends one.
void ConfigReader::consume(int byte) {
  block_.consume();
  if (byte == kCarriageReturn || (byte == kLineFeed && !afterCarriageReturn_)) ++line_;
  afterCarriageReturn_ = byte == kCarriageReturn;
}

// Only the closing quote ends a quoted value; line ends and Ctrl-Z are part of it.
ConfigValue ConfigReader::readQuotedValue() {
  consume(kQuote);
  ConfigValue value;
  value.quoted = true;
  value.end = ValueEnd::EndOfData;
  BoundedText text;
  for (int next = block_.peek(); next != kNoByte; next = block_.peek()) {
    consume(next);
    if (next == kQuote) {
      skipAfterClosingQuote(value);
      break;
    }
    text.add(static_cast<char>(next));
  }
  value.text = text.take();
  return value;
}

void ConfigReader::skipAfterClosingQuote(ConfigValue& value) {
  value.end = ValueEnd::ClosingQuote;
  for (;;) {
    int next = block_.peek();
    if (next == kSpace || next == kTab || next == kLineFeed) {
      consume(next);
    } else if (next == kCarriageReturn) {
      consume(next);
      consumeLineFeedAfterCarriageReturn();
      return;
    } else {
      if (next == kComma) {
        consume(next);
      } else if (next != kNoByte && next != kCtrlZ) {
        value.end = ValueEnd::TextBehindQuote;
      }
      return;
    }
  }
}

ConfigValue ConfigReader::readUnquotedValue() {
  ConfigValue value;
  value.end = ValueEnd::EndOfData;
  BoundedText text;
  for (;;) {
    int next = block_.peek();
    if (next == kNoByte || next == kCtrlZ) break;
    consume(next);
    if (next == kComma) {
      value.end = ValueEnd::Comma;
      break;
    }
    if (next == kCarriageReturn) {
      consumeLineFeedAfterCarriageReturn();
      value.end = ValueEnd::LineEnd;
      break;
    }
    if (next == kLineFeed) ++value.droppedLineFeeds;
    if (next == kLineFeed || next == kTab) continue;
    text.add(static_cast<char>(next));
  }
  value.text = text.take();
  return value;
}

// The LF may stand in the next block when the CR ended this one; peek refills for it.
void ConfigReader::consumeLineFeedAfterCarriageReturn() {
  if (block_.peek() == kLineFeed) consume(kLineFeed);
}

bool ConfigReader::textLeft() {
  for (int next = block_.peek(); next != kNoByte && next != kCtrlZ; next = block_.peek()) {
    if (!isBlank(next)) return true;
    consume(next);
  }
  return false;
}

namespace {

// Looking past the fifteenth value is no step of the run, so a failing read there means only that
// nothing more can be seen.
bool textLeftAfterLastValue(ConfigReader& reader) {
  try {
    return reader.textLeft();
  } catch (const failure::RunError&) {
    return false;
  }
}

}  // namespace

BulletinConfig loadConfig(platform::FileReader& files, OpenFileList& openFiles,
                          const ConfigObserver& observer) {
  OpenedFile opened = atStep(position::kOpenConfig, [&] {
    return openForReading(files, openFiles, preparePath(kConfigFileName).name);
  });
  ConfigReader reader(files, opened.handle, opened.info.kind);
  atStep(position::kOpenConfig, [&] { reader.start(); });
  BulletinConfig config;
  for (std::size_t k = 0; k < kConfigFields.size(); ++k) {
    ConfigValue value = atStep(position::configValue(k), [&] { return reader.readValue(); });
    if (observer.valueRead) observer.valueRead(k, value);
    config.*kConfigFields[k].member = std::move(value.text);
  }
  if (observer.restRead) observer.restRead(textLeftAfterLastValue(reader));
  atStep(position::kCloseConfig, [&] { openFiles.close(opened.handle); });
  return config;
}

}  // namespace parmoden::config
