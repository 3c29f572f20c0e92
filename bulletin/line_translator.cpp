// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "bulletin/line_translator.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "failure/program_positions.h"
#include "io/bounded_text.h"

namespace parmoden::bulletin {
namespace {

constexpr std::size_t kKeyLength = 11;
constexpr char kSeparatorByte = 42;
constexpr std::string_view kStartKey = "Quillex Sta";
constexpr std::string_view kEndKey = "Quillex End";
constexpr std::string_view kTitleKey = "Toss/Scan S";
constexpr std::string_view kHeadKey = "Conference ";

struct FieldColumns {
  std::size_t start;
  std::size_t length;
};
constexpr FieldColumns kStartTime{20, 8};
constexpr FieldColumns kStartDate{32, 8};
constexpr FieldColumns kEndTime{18, 8};
constexpr FieldColumns kEndDate{30, 8};
constexpr FieldColumns kRowName{1, 40};
constexpr FieldColumns kRowImported{43, 8};
constexpr FieldColumns kRowExported{53, 8};
constexpr FieldColumns kRowDupes{63, 8};

constexpr std::string_view kSeparatorStart = "@X07@X0";
const std::string kSeparatorStars(75, '*');
// The program's name, with its space, and the words a start line shows after it.
constexpr std::size_t kProgramNameLength = kRunStartShown.find(' ') + 1;
constexpr std::string_view kProgramName = kRunStartShown.substr(0, kProgramNameLength);
constexpr std::string_view kStartedAt = kRunStartShown.substr(kProgramNameLength);
constexpr std::string_view kEndedAt = "Ended at @X0";
constexpr std::string_view kAfterTime = " @X0";
constexpr std::string_view kStartOn = " on ";
constexpr std::string_view kEndOn = "on @X0";
constexpr std::string_view kFullStop = ".";
constexpr std::string_view kSummaryIndent = "@X0F    @X0";
constexpr std::string_view kSummaryTitle = "Toss/Scan Summary:";
constexpr std::string_view kConferenceHead = "Conference                                @X0";
constexpr std::string_view kImportedHead = "Imported  @X0";
constexpr std::string_view kExportedHead = "Exported  @X0";
constexpr std::string_view kDupesHead = "Dupes";
constexpr std::string_view kRowStart = "@X0F";
static_assert(kConferenceHead.size() == 45);

constexpr int kNameStop = 9;
constexpr int kImportedStop = 55;
constexpr int kExportedStop = 69;
constexpr int kDupesStop = 83;

namespace position = failure::position;
using failure::atStep;

// The bytes of the field's columns (counted from 1) as far as the line reaches.
std::string_view cut(std::string_view trimmed, FieldColumns columns) {
  if (columns.start > trimmed.size()) return {};
  std::size_t first = columns.start - 1;
  return {trimmed.data() + first, std::min(columns.length, trimmed.size() - first)};
}

using io::refuseLongerThanAString;

// Only colour values of thousands of bytes make a text too long.
std::string_view checkedText(std::string_view text) {
  refuseLongerThanAString(text.size());
  return text;
}

// An empty field's view may have no bytes behind it at all, so it is never copied.
char* copyPiece(char* to, std::string_view piece) {
  if (piece.empty()) return to;
  std::memcpy(to, piece.data(), piece.size());
  return to + piece.size();
}

// Joins the pieces of one bulletin text into the room of the longest string the run can hold,
// which is kept for the whole run.
std::string_view joined(char* room, std::initializer_list<std::string_view> pieces) {
  std::size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  refuseLongerThanAString(length);
  char* end = room;
  for (std::string_view piece : pieces) end = copyPiece(end, piece);
  return {room, length};
}

std::string concatenated(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

}  // namespace

std::string_view trimLine(std::string_view line) {
  std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

LineKind classifyLine(std::string_view trimmed) {
  if (!trimmed.empty() && trimmed.front() == kSeparatorByte) return LineKind::Separator;
  std::string_view key = trimmed.substr(0, kKeyLength);
  if (key == kStartKey) return LineKind::StartLine;
  if (key == kEndKey) return LineKind::EndLine;
  if (key == kTitleKey) return LineKind::SummaryTitle;
  if (key == kHeadKey) return LineKind::SummaryHead;
  return LineKind::SummaryRow;
}

void LineTranslator::translateLine(std::string_view line) {
  std::string_view trimmed = trimLine(line);
  switch (classifyLine(trimmed)) {
    case LineKind::Separator:
      return writeSeparator();
    case LineKind::StartLine:
      return writeStartLine(trimmed);
    case LineKind::EndLine:
      return writeEndLine(trimmed);
    case LineKind::SummaryTitle:
      return writeSummaryTitle();
    case LineKind::SummaryHead:
      return writeSummaryHead();
    case LineKind::SummaryRow:
      return writeSummaryRow(trimmed);
  }
}

// The parts of each template that stay the same for the whole run are joined once.
LineTranslator::LineTranslator(const config::BulletinConfig& c, BulletinWriter& writer)
    : writer_(writer),
      room_(std::make_unique_for_overwrite<char[]>(io::BoundedText::kMaxStringLength)),
      separator_(concatenated({kSeparatorStart, c.separatorColour, kSeparatorStars})),
      startBeforeTime_(concatenated({kColourCode, c.nameColour, kProgramName, kColourCode,
                                     c.textColour, kStartedAt, kAfterTime, c.timeColour})),
      startBeforeDate_(
          concatenated({kAfterTime, c.textColour, kStartOn, kColourCode, c.timeColour})),
      endBeforeTime_(concatenated({kColourCode, c.nameColour, kProgramName, kColourCode,
                                   c.textColour, kEndedAt, c.timeColour})),
      endBeforeDate_(concatenated({kAfterTime, c.textColour, kEndOn, c.timeColour})),
      afterDate_(concatenated({kColourCode, c.textColour, kFullStop})),
      summaryTitle_(concatenated({kSummaryIndent, c.summaryTitleColour, kSummaryTitle})),
      summaryHead_(concatenated({kSummaryIndent, c.conferenceHeadColour, kConferenceHead,
                                 c.importedHeadColour, kImportedHead, c.exportedHeadColour,
                                 kExportedHead, c.dupesHeadColour, kDupesHead})),
      conference_(concatenated({kColourCode, c.conferenceColour}), kRowName.length),
      imported_(concatenated({kColourCode, c.importedColour}), kRowImported.length),
      exported_(concatenated({kColourCode, c.exportedColour}), kRowExported.length),
      dupes_(concatenated({kColourCode, c.dupesColour}), kRowDupes.length) {}

void LineTranslator::writeSeparator() {
  writeWholeLine(separator_, position::kSeparatorText, position::kSeparatorEnd);
}

void LineTranslator::writeStartLine(std::string_view trimmed) {
  writeJoinedLine({startBeforeTime_, cut(trimmed, kStartTime), startBeforeDate_,
                   cut(trimmed, kStartDate), afterDate_},
                  position::kStartText, position::kStartEnd);
}

void LineTranslator::writeEndLine(std::string_view trimmed) {
  writeJoinedLine(
      {endBeforeTime_, cut(trimmed, kEndTime), endBeforeDate_, cut(trimmed, kEndDate), afterDate_},
      position::kEndText, position::kEndEnd);
}

void LineTranslator::writeSummaryTitle() {
  writeWholeLine(summaryTitle_, position::kTitleText, position::kTitleEnd);
}

void LineTranslator::writeSummaryHead() {
  writeWholeLine(summaryHead_, position::kHeadText, position::kHeadEnd);
}

// A row's helpers are forced in line with translateLine, as failure::atStep is: called, they took
// about 1 % more of the run's wall time on the 1 MiB log (bench/RESULTS.md).
[[gnu::always_inline]] inline std::string_view LineTranslator::RowItem::with(
    std::string_view field) {
  refuseLongerThanAString(codeLength_ + field.size());
  copyPiece(text_.data() + codeLength_, field);
  return {text_.data(), codeLength_ + field.size()};
}

[[gnu::always_inline]] inline void LineTranslator::writeRowItem(
    RowItem& item, std::string_view field, failure::ProgramPosition programPosition) {
  atStep(programPosition, [&] { writer_.writeText(item.with(field), programPosition); });
}

[[gnu::always_inline]] inline void LineTranslator::padToColumn(
    int column, failure::ProgramPosition programPosition) {
  atStep(programPosition, [&] { writer_.padToColumn(column, programPosition); });
}

// The pads count the colour codes as bytes, so the fields line up on a screen that hides them.
[[gnu::always_inline]] inline void LineTranslator::writeSummaryRow(std::string_view trimmed) {
  atStep(position::kRowStart, [&] { writer_.writeText(kRowStart, position::kRowStart); });
  padToColumn(kNameStop, position::kRowNamePad);
  writeRowItem(conference_, cut(trimmed, kRowName), position::kRowName);
  padToColumn(kImportedStop, position::kRowImportedPad);
  writeRowItem(imported_, cut(trimmed, kRowImported), position::kRowImported);
  padToColumn(kExportedStop, position::kRowExportedPad);
  writeRowItem(exported_, cut(trimmed, kRowExported), position::kRowExported);
  padToColumn(kDupesStop, position::kRowDupesPad);
  writeRowItem(dupes_, cut(trimmed, kRowDupes), position::kRowDupes);
  atStep(position::kRowEnd, [&] { writer_.endLine(position::kRowEnd); });
}

void LineTranslator::writeWholeLine(std::string_view text, failure::ProgramPosition textPosition,
                                    failure::ProgramPosition endPosition) {
  atStep(textPosition, [&] { writer_.writeText(checkedText(text), textPosition); });
  atStep(endPosition, [&] { writer_.endLine(endPosition); });
}

// The join is part of the text's step, so a text too long fails at that step's position.
void LineTranslator::writeJoinedLine(std::initializer_list<std::string_view> pieces,
                                     failure::ProgramPosition textPosition,
                                     failure::ProgramPosition endPosition) {
  atStep(textPosition, [&] { writer_.writeText(joined(room_.get(), pieces), textPosition); });
  atStep(endPosition, [&] { writer_.endLine(endPosition); });
}

LineTranslator::RowItem::RowItem(std::string colourCode, std::size_t longestField)
    : text_(std::move(colourCode)), codeLength_(text_.size()) {
  text_.resize(codeLength_ + longestField);
}

}  // namespace parmoden::bulletin
