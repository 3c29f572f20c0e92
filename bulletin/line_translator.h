// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "bulletin/bulletin_writer.h"
#include "config/bulletin_config.h"
#include "failure/run_error.h"

namespace parmoden::bulletin {

enum class LineKind { Separator, StartLine, EndLine, SummaryTitle, SummaryHead, SummaryRow };

// What a mail run's start line shows past its colour codes: the program's name, then the words
// after it in the text's colour. The trim finds where each run begins by it.
inline constexpr std::string_view kRunStartShown = "Quillex Started at";

// What the bulletin writes in front of each colour value of the configuration: a code's start and
// the black background, so that the value is the foreground's digit.
inline constexpr std::string_view kColourCode = "@X0";

// The line without its leading spaces; only the space byte is trimmed.
std::string_view trimLine(std::string_view line);

// Takes a trimmed line; an empty one is a conference row.
LineKind classifyLine(std::string_view trimmed);

// Turns each log line into exactly one bulletin line in the configured colours; the writer writes
// it item by item, or in bulk where it is set to.
class LineTranslator {
 public:
  LineTranslator(const config::BulletinConfig& config, BulletinWriter& writer);

  void translateLine(std::string_view line);

 private:
  void writeSeparator();
  void writeStartLine(std::string_view trimmed);
  void writeEndLine(std::string_view trimmed);
  void writeSummaryTitle();
  void writeSummaryHead();
  void writeSummaryRow(std::string_view trimmed);
  void writeWholeLine(std::string_view text, failure::ProgramPosition textPosition,
                      failure::ProgramPosition endPosition);
  void writeJoinedLine(std::initializer_list<std::string_view> pieces,
                       failure::ProgramPosition textPosition, failure::ProgramPosition endPosition);
  void padToColumn(int column, failure::ProgramPosition programPosition);

  // A row item: its colour code stays the same for the run, so only the field behind it is
  // copied for each line.
  class RowItem {
   public:
    RowItem(std::string colourCode, std::size_t longestField);
    std::string_view with(std::string_view field);

   private:
    std::string text_;
    std::size_t codeLength_;
  };
  void writeRowItem(RowItem& item, std::string_view field,
                    failure::ProgramPosition programPosition);

  BulletinWriter& writer_;
  std::unique_ptr<char[]> room_;  // where each text is joined, so that a line allocates nothing
  const std::string separator_;
  const std::string startBeforeTime_;
  const std::string startBeforeDate_;
  const std::string endBeforeTime_;
  const std::string endBeforeDate_;
  const std::string afterDate_;
  const std::string summaryTitle_;
  const std::string summaryHead_;
  RowItem conference_;
  RowItem imported_;
  RowItem exported_;
  RowItem dupes_;
};

}  // namespace parmoden::bulletin
