#include "atxcat/terminal_writer.h"

#include "atxcat/classic_colour.h"
#include "atxcat/console_sequence.h"
#include "atxcat/cp437.h"

namespace parmoden::atxcat {
namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kIntroducer = '[';

// Longer than any sequence with the most and largest parameters allowed; holding no more keeps
// a hostile file from growing the held bytes without end.
constexpr std::size_t kLongestSequence = 80;

// The bytes that may stand between "ESC [" and the final byte: parameters and intermediates.
bool isSequenceBody(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x3F;
}

bool isFinalByte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

// The PC console moved the cursor on these, as a terminal does; it showed every other control
// byte as a glyph.
bool movesTheCursor(unsigned char byte) {
  return byte == '\r' || byte == '\n' || byte == '\t' || byte == '\b';
}

}  // namespace

void TerminalWriter::writeText(std::string& out, unsigned char byte) {
  if (!sequence_.empty()) {
    takeSequenceByte(out, byte);
  } else if (byte == kEscape) {
    sequence_ += static_cast<char>(byte);
  } else {
    showByte(out, byte);
  }
}

void TerminalWriter::writeColour(std::string& out, unsigned char colour) {
  releaseSequence(out);
  if (colours_ == Colours::Omitted) return;
  out += classicAnsiColour(colour);
  colourShown_ = true;
}

void TerminalWriter::endFile(std::string& out) {
  releaseSequence(out);
}

void TerminalWriter::endOutput(std::string& out) {
  if (colourShown_) out += "\x1b[0m";
}

void TerminalWriter::takeSequenceByte(std::string& out, unsigned char byte) {
  bool introduced = sequence_.size() > 1;
  if (!introduced && byte == kIntroducer) {
    sequence_ += static_cast<char>(byte);
  } else if (introduced && isSequenceBody(byte) && sequence_.size() < kLongestSequence) {
    sequence_ += static_cast<char>(byte);
  } else if (introduced && isFinalByte(byte)) {
    finishSequence(out, byte);
  } else {
    // Not a sequence of ours after all: the byte that broke it off is text in its own right.
    releaseSequence(out);
    writeText(out, byte);
  }
}

void TerminalWriter::finishSequence(std::string& out, unsigned char final) {
  std::string_view parameters = std::string_view(sequence_).substr(2);
  auto checked = checkedConsoleSequence(parameters, static_cast<char>(final));
  if (!checked) {
    sequence_ += static_cast<char>(final);
    releaseSequence(out);
    return;
  }
  sequence_.clear();
  if (checked->setsColour && colours_ == Colours::Omitted) return;
  out += checked->text;
  colourShown_ = colourShown_ || checked->setsColour;
}

void TerminalWriter::releaseSequence(std::string& out) {
  for (char byte : sequence_) showByte(out, static_cast<unsigned char>(byte));
  sequence_.clear();
}

void TerminalWriter::showByte(std::string& out, unsigned char byte) {
  if (movesTheCursor(byte)) {
    out += static_cast<char>(byte);
  } else {
    appendCp437Glyph(out, byte);
  }
}

}  // namespace parmoden::atxcat
