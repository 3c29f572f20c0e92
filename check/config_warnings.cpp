#include "check/config_warnings.h"

#include <algorithm>

#include "check/visible_bytes.h"

namespace parmoden::check {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kEndOfText = 0x1A;
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr std::size_t kValueCount = run::kConfigFields.size();
constexpr std::size_t kFirstColourField = 2;

enum class LineEnd { CarriageReturn, LineFeedAlone, EndOfFile };

struct EditorLine {
  std::size_t number;  // counted from 1
  std::string_view text;
  LineEnd end;
};

// Lines as an editor shows them: ended by CR LF, CR or LF alone; the reader stops at a Ctrl-Z.
std::vector<EditorLine> editorLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(kEndOfText));
  std::vector<EditorLine> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      lines.push_back({lines.size() + 1, bytes, LineEnd::EndOfFile});
      break;
    }
    bool alone = bytes[end] == kLineFeed;
    lines.push_back({lines.size() + 1, bytes.substr(0, end),
                     alone ? LineEnd::LineFeedAlone : LineEnd::CarriageReturn});
    std::size_t next = end + 1;
    if (!alone && next < bytes.size() && bytes[next] == kLineFeed) ++next;
    bytes.remove_prefix(next);
  }
  return lines;
}

std::string lineName(std::size_t number) {
  return "line " + std::to_string(number);
}

std::string_view withoutLeadingSpaces(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

void warnLineFeedEnds(const std::vector<EditorLine>& lines, std::vector<Warning>& warnings) {
  auto alone = [](const EditorLine& line) { return line.end == LineEnd::LineFeedAlone; };
  auto count = std::count_if(lines.begin(), lines.end(), alone);
  if (count == 0) return;
  auto first = std::find_if(lines.begin(), lines.end(), alone);
  warnings.push_back({WarningKind::LineFeedLineEnds,
                      std::to_string(count) + " line(s) end with LF alone, the first is " +
                          lineName(first->number) +
                          ": only a CR ends a value, so these lines run together into one "
                          "value; save the file with CR LF line ends"});
}

// Gives false when a quote left open makes the following lines part of one value.
bool warnAboutLine(const EditorLine& line, std::vector<Warning>& warnings) {
  std::string_view text = withoutLeadingSpaces(line.text);
  if (text.empty()) return true;
  if (text.front() != kQuote) {
    if (text.find(kComma) != std::string_view::npos) {
      warnings.push_back({WarningKind::CommaMovesValues,
                          lineName(line.number) +
                              " holds a comma, which ends the value there: the rest of the line "
                              "becomes the next value and every later value moves down one "
                              "place; put a value with a comma between double quotes"});
    }
    return true;
  }
  std::size_t closing = text.find(kQuote, 1);
  if (closing == std::string_view::npos) {
    warnings.push_back({WarningKind::QuoteLeftOpen,
                        lineName(line.number) +
                            " opens a double quote that it does not close: the value runs on "
                            "through the following lines, their line ends included, up to the "
                            "next double quote or the end of the file"});
    return false;
  }
  std::string_view behind = text.substr(closing + 1);
  if (!isBlank(behind)) {
    warnings.push_back({WarningKind::TextBehindQuote,
                        lineName(line.number) + " has " + quotedVisible(behind) +
                            " behind its closing quote: that becomes a value of its own and "
                            "every later value moves down one place"});
  }
  return true;
}

void warnAboutExtraLines(const std::vector<EditorLine>& lines, std::vector<Warning>& warnings) {
  auto lastUsed = std::find_if(lines.rbegin(), lines.rend(),
                               [](const EditorLine& line) { return !isBlank(line.text); });
  if (lastUsed == lines.rend() || lastUsed->number <= kValueCount) return;
  warnings.push_back({WarningKind::MoreThanFifteenLines,
                      "the file has " + std::to_string(lastUsed->number) +
                          " lines: a run reads fifteen values and never looks at line " +
                          std::to_string(kValueCount + 1) + " or later"});
}

bool isColourDigit(std::string_view value) {
  return value.size() == 1 &&
         ((value[0] >= '0' && value[0] <= '9') || (value[0] >= 'A' && value[0] <= 'F'));
}

std::string_view withoutTrailingSpaces(std::string_view value) {
  std::size_t last = value.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : value.substr(0, last + 1);
}

std::string fieldName(std::size_t index) {
  return std::to_string(index + 1) + " " + std::string(run::kConfigFields[index].name);
}

void warnAboutTrailingSpaces(std::size_t index, std::string_view value,
                             std::vector<Warning>& warnings) {
  std::size_t spaces = value.size() - withoutTrailingSpaces(value).size();
  if (spaces == 0) return;
  std::string where =
      index < kFirstColourField ? "the name a run opens" : "the bulletin behind the colour code";
  warnings.push_back({WarningKind::TrailingSpaces,
                      "value " + fieldName(index) + " ends with " + std::to_string(spaces) +
                          " space(s), which stay in it and go into " + where});
}

void warnAboutColour(std::size_t index, std::string_view value, std::vector<Warning>& warnings) {
  // A colour spoilt only by trailing spaces has its own warning already.
  if (isColourDigit(withoutTrailingSpaces(value))) return;
  warnings.push_back({WarningKind::ColourNotHexDigit,
                      "value " + fieldName(index) + " " + quotedVisible(value) +
                          " is not one upper-case hexadecimal digit: the bulletin gets " +
                          quotedVisible("@X0" + std::string(value)) +
                          ", which a BBS does not show as a colour"});
}

}  // namespace

std::vector<Warning> lineWarnings(std::string_view fileBytes) {
  std::vector<Warning> warnings;
  std::vector<EditorLine> lines = editorLines(fileBytes);
  warnLineFeedEnds(lines, warnings);
  for (const EditorLine& line : lines) {
    if (line.number > kValueCount || !warnAboutLine(line, warnings)) break;
  }
  warnAboutExtraLines(lines, warnings);
  return warnings;
}

std::vector<Warning> valueWarnings(const run::BulletinConfig& values, std::size_t valuesRead) {
  std::vector<Warning> warnings;
  for (std::size_t index = 0; index < valuesRead && index < kValueCount; ++index) {
    const std::string& value = values.*run::kConfigFields[index].member;
    warnAboutTrailingSpaces(index, value, warnings);
    if (index >= kFirstColourField) warnAboutColour(index, value, warnings);
  }
  return warnings;
}

}  // namespace parmoden::check
