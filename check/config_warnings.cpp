// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "check/config_warnings.h"

#include <algorithm>
#include <cctype>

#include "bulletin/line_translator.h"
#include "check/shown_colour.h"
#include "check/visible_bytes.h"
#include "display_code/colour_code.h"
#include "io/control_bytes.h"

namespace parmoden::check {
namespace {

using config::ValueEnd;

constexpr std::size_t kFirstColourField = 2;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string lineName(std::size_t line) {
  return "line " + std::to_string(line);
}

std::string valueName(std::size_t index) {
  return "value " + std::to_string(index + 1) + " " +
         std::string(config::kConfigFields[index].name);
}

bool isColourDigit(std::string_view value) {
  return value.size() == 1 && display_code::isDigit(value[0]);
}

std::string_view withoutTrailingSpaces(std::string_view value) {
  std::size_t last = value.find_last_not_of(io::kSpace);
  return last == std::string_view::npos ? std::string_view() : value.substr(0, last + 1);
}

constexpr char kDosSeparator = '\\';
constexpr char kDriveSign = ':';

bool hasDriveLetter(std::string_view path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) &&
         path[1] == kDriveSign;
}

// The path as Linux would name it: no drive, and "/" between directories.
std::string linuxPathOf(std::string_view dosPath) {
  if (hasDriveLetter(dosPath)) dosPath.remove_prefix(2);
  std::string path(dosPath);
  std::replace(path.begin(), path.end(), kDosSeparator, '/');
  return path;
}

bool spansLines(const config::ConfigValue& value) {
  return value.quoted &&
         value.text.find_first_of({io::kCarriageReturn, io::kLineFeed}) != std::string::npos;
}

}  // namespace

config::ConfigObserver ConfigWarnings::observer() {
  return config::ConfigObserver{
      [this](std::size_t index, const config::ConfigValue& value) { valueRead(index, value); },
      [this](bool textLeft) { restRead(textLeft); }};
}

std::vector<Warning> ConfigWarnings::warnings() const {
  std::vector<Warning> sorted = warnings_;
  if (droppedLineFeeds_ > 0) {
    sorted.push_back({WarningKind::LineFeedLineEnds,
                      std::to_string(droppedLineFeeds_) +
                          " line(s) end with LF alone, the first is " +
                          lineName(firstLineWithLineFeed_) +
                          ": only a CR ends a value, so these lines run together into one "
                          "value; save the file with CR LF line ends"});
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Warning& a, const Warning& b) { return a.kind < b.kind; });
  return sorted;
}

void ConfigWarnings::valueRead(std::size_t index, const config::ConfigValue& value) {
  if (index == 0 && value.text.starts_with(kByteOrderMark)) {
    warnings_.push_back(
        {WarningKind::ByteOrderMark,
         "the file starts with a UTF-8 byte-order mark (the bytes EF BB BF, shown as <BOM>), which "
         "a run keeps as the first three bytes of " +
             valueName(0) + "; save the file without it"});
  }
  if (value.droppedLineFeeds > 0 && droppedLineFeeds_ == 0) firstLineWithLineFeed_ = value.line;
  droppedLineFeeds_ += value.droppedLineFeeds;
  warnAboutEnd(index, value);
  warnAboutText(index, value.text);
}

void ConfigWarnings::warnAboutEnd(std::size_t index, const config::ConfigValue& value) {
  if (value.end == ValueEnd::Comma && value.endLine != lastLineWithComma_) {
    lastLineWithComma_ = value.endLine;
    warnings_.push_back({WarningKind::CommaMovesValues,
                         lineName(value.endLine) + " holds a comma, which ends " +
                             valueName(index) +
                             " there: the rest of the line becomes the next value and every "
                             "later value moves down one place; put a value with a comma between "
                             "double quotes"});
  }
  if (value.end == ValueEnd::TextBehindQuote) {
    warnings_.push_back({WarningKind::TextBehindQuote,
                         lineName(value.endLine) + " has text behind the closing quote of " +
                             valueName(index) +
                             ": that becomes a value of its own and every later value moves "
                             "down one place"});
  }
  if (value.quoted && (value.end == ValueEnd::EndOfData || spansLines(value))) {
    warnings_.push_back({WarningKind::QuoteLeftOpen,
                         lineName(value.line) +
                             " opens a double quote that it does not close: the value runs on "
                             "through the following lines, their line ends included, up to the "
                             "next double quote or the end of the file"});
  }
}

void ConfigWarnings::warnAboutText(std::size_t index, const std::string& text) {
  std::size_t spaces = text.size() - withoutTrailingSpaces(text).size();
  if (spaces > 0) {
    std::string where =
        index < kFirstColourField ? "the name a run opens" : "the bulletin behind the colour code";
    warnings_.push_back(
        {WarningKind::TrailingSpaces, valueName(index) + " ends with " + std::to_string(spaces) +
                                          " space(s), which stay in it and go into " + where});
  }
  if (index < kFirstColourField) warnAboutDosPath(index, text);
  // A colour spoilt only by trailing spaces has its own warning already.
  if (index >= kFirstColourField && !isColourDigit(withoutTrailingSpaces(text))) {
    const std::string colourCode = std::string(bulletin::kColourCode) + text;
    warnings_.push_back({WarningKind::ColourNotHexDigit,
                         valueName(index) + " " + quotedVisible(text) +
                             " is not one upper-case hexadecimal digit: the bulletin gets " +
                             quotedVisible(colourCode) + ", which " + whatACallerSees(colourCode)});
  }
}

// A setup moved from DOS keeps its paths, which Linux takes for one name in the current directory.
void ConfigWarnings::warnAboutDosPath(std::size_t index, const std::string& path) {
  bool drive = hasDriveLetter(path);
  bool backslashes = path.find(kDosSeparator) != std::string::npos;
  if (!drive && !backslashes) return;
  std::string how = drive && backslashes ? "a drive letter and backslashes"
                    : drive              ? "a drive letter"
                                         : "backslashes";
  std::string use = index == 0 ? "reads" : "appends to, or creates,";
  std::string linuxPath = linuxPathOf(path);
  std::string text = valueName(index) + " " + quotedVisible(path) + " is written as on DOS, with " +
                     how +
                     ": Linux has no drive letters and takes a backslash for a byte of a name, "
                     "so a run " +
                     use +
                     " one file of that whole name in the current directory; write the path as "
                     "Linux names it, with \"/\" between directories, as " +
                     quotedVisible(linuxPath);
  if (drive && linuxPath.starts_with('/'))
    text += " if the directories of drive " + path.substr(0, 2) + " now stand under \"/\"";
  warnings_.push_back({WarningKind::PathWrittenAsOnDos, text + " (names are case-sensitive)"});
}

void ConfigWarnings::restRead(bool textLeft) {
  if (!textLeft) return;
  warnings_.push_back({WarningKind::TextAfterLastValue,
                       "the file goes on after the fifteenth value: a run reads fifteen values "
                       "and never looks at the rest"});
}

}  // namespace parmoden::check
