// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/colour_code_filter.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "atxcat/ansi_file_writer.h"
#include "atxcat/html_page_writer.h"
#include "atxcat/terminal_writer.h"
#include "display_code/colour_code.h"

namespace parmoden::atxcat {
namespace {

using display_code::CodeReading;
using display_code::kCodeLength;
using display_code::kCodeStart;
using display_code::readCode;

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
  if (colour == display_code::kSaveColour) {
    savedColour_ = currentColour_;
    return;
  }
  showColour(out, colour == display_code::kRestoreColour ? savedColour_ : colour);
}

void ColourCodeFilter::showColour(std::string& out, unsigned char colour) {
  currentColour_ = colour;
  writer_->writeColour(out, colour);
}

}  // namespace parmoden::atxcat
