// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/colour_code_filter.h"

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

// Only upper-case digits: a strict display shows "@X0a" as text.
std::optional<unsigned char> hexDigitValue(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return static_cast<unsigned char>(byte - '0');
  if (byte >= 'A' && byte <= 'F') return static_cast<unsigned char>(byte - 'A' + 10);
  return std::nullopt;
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

std::string ColourCodeFilter::feed(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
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

void ColourCodeFilter::takeByte(std::string& out, unsigned char byte) {
  if (held_.empty()) {
    if (byte == '@') {
      held_ += '@';
    } else {
      writer_->writeText(out, byte);
    }
    return;
  }
  if (held_.size() == 1) {
    if (byte == 'X') {
      held_ += 'X';
      return;
    }
  } else if (auto digit = hexDigitValue(byte)) {
    if (held_.size() == 2) {
      held_ += static_cast<char>(byte);
      return;
    }
    auto background = *hexDigitValue(static_cast<unsigned char>(held_[2]));
    held_.clear();
    applyCode(out, static_cast<unsigned char>(background << 4 | *digit));
    return;
  }
  // Not a code after all: the held bytes hold no further "@", so only this byte may start one.
  releaseHeldBytes(out);
  takeByte(out, byte);
}

void ColourCodeFilter::releaseHeldBytes(std::string& out) {
  for (char byte : held_) writer_->writeText(out, static_cast<unsigned char>(byte));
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
