// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "config/config_reader.h"

namespace parmoden::check {

// In the order they are shown: the configuration file's, then the log's.
enum class WarningKind {
  ConfigIsANamedPipe,
  ByteOrderMark,
  LineFeedLineEnds,
  CommaMovesValues,
  TextBehindQuote,
  QuoteLeftOpen,
  TextAfterLastValue,
  PathWrittenAsOnDos,
  BulletinNameInAnotherCase,
  TrailingSpaces,
  ColourNotHexDigit,
  LogLineFeedLineEnds,
  LogWithoutLineEnd,
  LogIsANamedPipe,
};

struct Warning {
  WarningKind kind;
  std::string text;
};

// What usually goes wrong in a configuration file, told from how the run's own reader saw each
// value end.
class ConfigWarnings {
 public:
  // Hands each value the reader reads to this collector; valid while the collector lives.
  config::ConfigObserver observer();
  std::vector<Warning> warnings() const;

 private:
  void valueRead(std::size_t index, const config::ConfigValue& value);
  void restRead(bool textLeft);
  void warnAboutEnd(std::size_t index, const config::ConfigValue& value);
  void warnAboutText(std::size_t index, const std::string& text);
  void warnAboutDosPath(std::size_t index, const std::string& path);

  std::vector<Warning> warnings_;
  std::size_t droppedLineFeeds_ = 0;
  std::size_t firstLineWithLineFeed_ = 0;
  std::size_t lastLineWithComma_ = 0;
};

}  // namespace parmoden::check
