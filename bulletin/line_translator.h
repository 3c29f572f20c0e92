#pragma once

#include <string>
#include <string_view>

#include "bulletin/bulletin_writer.h"
#include "config/bulletin_config.h"
#include "failure/run_error.h"

namespace parmoden::bulletin {

enum class LineKind { Separator, StartLine, EndLine, SummaryTitle, SummaryHead, SummaryRow };

// The line without its leading spaces; only the space byte is trimmed.
std::string_view trimLine(std::string_view line);

// Takes a trimmed line; an empty one is a conference row.
LineKind classifyLine(std::string_view trimmed);

// The bytes of columns start to start + length - 1 (counted from 1) as far as the line reaches.
std::string_view cutField(std::string_view trimmed, std::size_t startColumn, std::size_t length);

// Turns each log line into exactly one bulletin line in the configured colours.
class LineTranslator {
 public:
  LineTranslator(const config::BulletinConfig& config, BulletinWriter& writer)
      : config_(config), writer_(writer) {}

  void translateLine(std::string_view line);

 private:
  void writeSeparator();
  void writeStartLine(std::string_view trimmed);
  void writeEndLine(std::string_view trimmed);
  void writeSummaryTitle();
  void writeSummaryHead();
  void writeSummaryRow(std::string_view trimmed);
  void writeWholeLine(std::initializer_list<std::string_view> pieces,
                      failure::ProgramPosition textPosition, failure::ProgramPosition endPosition);
  void writeRowItem(std::string_view colour, std::string_view field,
                    failure::ProgramPosition programPosition);
  void padToColumn(int column, failure::ProgramPosition programPosition);

  const config::BulletinConfig& config_;
  BulletinWriter& writer_;
  std::string text_;  // the text being written; reused so that a line allocates nothing
};

}  // namespace parmoden::bulletin
