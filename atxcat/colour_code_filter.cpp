// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/colour_code_filter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "atxcat/ansi_file_writer.h"
#include "atxcat/html_page_writer.h"
#include "atxcat/terminal_writer.h"

namespace parmoden::atxcat {
namespace {

// Display files use these two codes to save and restore the colour rather than to set one.
constexpr unsigned char kSaveColour = 0x00;
constexpr unsigned char kRestoreColour = 0xFF;

// A code is "@X" and two digits; only "@" can begin one.
constexpr char kCodeStart = '@';
constexpr char kCodeLetter = 'X';
constexpr std::size_t kCodeLength = 4;

// Only upper-case digits: a strict display shows "@X0a" as text.
constexpr std::optional<unsigned char> hexDigitValue(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return static_cast<unsigned char>(byte - '0');
  if (byte >= 'A' && byte <= 'F') return static_cast<unsigned char>(byte - 'A' + 10);
  return std::nullopt;
}

// The digit's value for each byte, looked up, since codes come every few bytes.
constexpr unsigned char kNoDigit = 0xFF;
constexpr std::array<unsigned char, 256> kDigitValues = [] {
  std::array<unsigned char, 256> values{};
  for (std::size_t byte = 0; byte < values.size(); ++byte) {
    values[byte] = hexDigitValue(static_cast<unsigned char>(byte)).value_or(kNoDigit);
  }
  return values;
}();

unsigned char digitAt(std::string_view bytes, std::size_t at) {
  return kDigitValues[static_cast<unsigned char>(bytes[at])];
}

// What the bytes from a code's start are: a whole code and its colour, the start of a code that
// they end too soon to tell, or text.
struct CodeReading {
  enum class Kind { Colour, Unfinished, Text } kind;
  unsigned char colour = 0;
};

bool fitsACode(std::string_view bytes, std::size_t at) {
  return at == 1 ? bytes[at] == kCodeLetter : digitAt(bytes, at) != kNoDigit;
}

CodeReading readCode(std::string_view bytes) {
  std::size_t known = std::min(bytes.size(), kCodeLength);
  for (std::size_t at = 1; at < known; ++at) {
    if (!fitsACode(bytes, at)) return {CodeReading::Kind::Text};
  }
  if (known < kCodeLength) return {CodeReading::Kind::Unfinished};
  auto colour = digitAt(bytes, 2) << 4 | digitAt(bytes, 3);
  return {CodeReading::Kind::Colour, static_cast<unsigned char>(colour)};
}

std::unique_ptr<DisplayWriter> writerFor(OutputMode mode, std::string pageTitle) {
  switch (mode) {
    case OutputMode::Plain:
      return std::make_unique<TerminalWriter>(TerminalWriter::Colours::Omitted);
    case OutputMode::AnsiFile:
      return std::make_unique<AnsiFileWriter>();
    case OutputMode::HtmlPage:
      return std::make_unique<HtmlPageWriter>(std::move(pageTitle));
    case OutputMode::Terminal:
      break;
  }
  return std::make_unique<TerminalWriter>(TerminalWriter::Colours::Shown);
}

}  // namespace

ColourCodeFilter::ColourCodeFilter(OutputMode mode, std::string pageTitle)
    : writer_(writerFor(mode, std::move(pageTitle))) {}

// A code that the last piece cut off is finished a byte at a time; the text up to each next "@"
// goes to the writer at once.
std::string ColourCodeFilter::feed(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (; !held_.empty() && !bytes.empty(); bytes.remove_prefix(1)) {
    takeByte(out, static_cast<unsigned char>(bytes.front()));
  }
  while (!bytes.empty()) {
    std::size_t codeStart = std::min(bytes.find(kCodeStart), bytes.size());
    if (codeStart > 0) writer_->writeText(out, bytes.substr(0, codeStart));
    bytes = takeCode(out, bytes.substr(codeStart));
  }
  return out;
}

std::string ColourCodeFilter::feedByteAtATime(std::string_view bytes) {
  std::string out;
  for (char byte : bytes) takeByte(out, static_cast<unsigned char>(byte));
  return out;
}

std::string ColourCodeFilter::endOfFile() {
  std::string out;
  releaseHeldBytes(out);
  writer_->endFile(out);
  return out;
}

std::string ColourCodeFilter::endOfOutput() {
  std::string out;
  writer_->endOutput(out);
  return out;
}

// Takes what begins the bytes, empty or a code's start; gives what follows it.
std::string_view ColourCodeFilter::takeCode(std::string& out, std::string_view bytes) {
  if (bytes.empty()) return bytes;
  CodeReading code = readCode(bytes);
  switch (code.kind) {
    case CodeReading::Kind::Colour:
      applyCode(out, code.colour);
      return bytes.substr(kCodeLength);
    case CodeReading::Kind::Unfinished:
      held_ = bytes;
      return {};
    case CodeReading::Kind::Text:
      break;
  }
  // The bytes after the "@" that broke the code off may begin one themselves.
  writer_->writeByte(out, kCodeStart);
  return bytes.substr(1);
}

void ColourCodeFilter::takeByte(std::string& out, unsigned char byte) {
  if (held_.empty() && byte != kCodeStart) {
    writer_->writeByte(out, byte);
    return;
  }
  held_ += static_cast<char>(byte);
  CodeReading code = readCode(held_);
  if (code.kind == CodeReading::Kind::Unfinished) return;
  if (code.kind == CodeReading::Kind::Colour) {
    held_.clear();
    applyCode(out, code.colour);
    return;
  }
  // Not a code after all: the held bytes hold no further "@", so only this byte may start one.
  held_.pop_back();
  releaseHeldBytes(out);
  takeByte(out, byte);
}

void ColourCodeFilter::releaseHeldBytes(std::string& out) {
  for (char byte : held_) writer_->writeByte(out, static_cast<unsigned char>(byte));
  held_.clear();
}

void ColourCodeFilter::applyCode(std::string& out, unsigned char colour) {
  if (colour == kSaveColour) {
    savedColour_ = currentColour_;
    return;
  }
  showColour(out, colour == kRestoreColour ? savedColour_ : colour);
}

void ColourCodeFilter::showColour(std::string& out, unsigned char colour) {
  currentColour_ = colour;
  writer_->writeColour(out, colour);
}

}  // namespace parmoden::atxcat
