#include "atxcat/colour_code_filter.h"

#include <array>
#include <optional>
#include <string>

#include "atxcat/cp437.h"

namespace parmoden::atxcat {
namespace {

// Display files use these two codes to save and restore the colour rather than to set one.
constexpr unsigned char kSaveColour = 0x00;
constexpr unsigned char kRestoreColour = 0xFF;

// The PC orders its colour bits blue, green, red; ANSI orders them red, green, blue.
constexpr std::array<int, 8> kAnsiHue = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view kResetColour = "\x1b[0m";

// Only upper-case digits: a strict display shows "@X0a" as text.
std::optional<unsigned char> hexDigitValue(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return static_cast<unsigned char>(byte - '0');
  if (byte >= 'A' && byte <= 'F') return static_cast<unsigned char>(byte - 'A' + 10);
  return std::nullopt;
}

int ansiNumber(unsigned char pcColour, int normalBase, int brightBase) {
  int base = pcColour < 8 ? normalBase : brightBase;
  return base + kAnsiHue[pcColour & 7];
}

// A background of 8 to F is shown bright, as modern renderers do, rather than blinking.
std::string ansiColour(unsigned char colour) {
  int foreground = ansiNumber(colour & 0x0F, 30, 90);
  int background = ansiNumber(colour >> 4, 40, 100);
  return "\x1b[" + std::to_string(foreground) + ";" + std::to_string(background) + "m";
}

}  // namespace

std::string ColourCodeFilter::feed(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char byte : bytes) takeByte(out, static_cast<unsigned char>(byte));
  return out;
}

std::string ColourCodeFilter::endOfFile() {
  std::string out;
  releaseHeldBytes(out);
  return out;
}

std::string ColourCodeFilter::endOfOutput() const {
  return colourShown_ ? std::string(kResetColour) : std::string();
}

void ColourCodeFilter::takeByte(std::string& out, unsigned char byte) {
  if (held_.empty()) {
    if (byte == '@') {
      held_ += '@';
    } else {
      appendCp437Character(out, byte);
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
  out += held_;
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
  if (handling_ == CodeHandling::Strip) return;
  out += ansiColour(colour);
  colourShown_ = true;
}

}  // namespace parmoden::atxcat
