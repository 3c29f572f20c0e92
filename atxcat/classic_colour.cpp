// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/classic_colour.h"

#include <array>
#include <cstddef>

namespace parmoden::atxcat {
namespace {

// The PC orders its colour bits blue, green, red; ANSI orders them red, green, blue.
constexpr std::array<char, 8> kAnsiHue = {'0', '4', '2', '6', '1', '5', '3', '7'};

constexpr unsigned char kBrightBit = 0x08;

// "ESC [ 0 ; 1 ; 5 ; 3 h ; 4 h m", the longest sequence, has fourteen bytes.
struct ColourSequence {
  std::array<char, 14> bytes;
  std::size_t length;

  constexpr void add(char byte) { bytes[length++] = byte; }
  constexpr void add(std::string_view text) {
    for (char byte : text) add(byte);
  }
};

constexpr ColourSequence sequenceOf(std::size_t colour) {
  std::size_t foreground = colour & 0x0F;
  std::size_t background = colour >> 4;
  ColourSequence sequence{};
  sequence.add("\x1b[0;");
  if (foreground & kBrightBit) sequence.add("1;");
  if (background & kBrightBit) sequence.add("5;");
  sequence.add('3');
  sequence.add(kAnsiHue[foreground & 7]);
  sequence.add(";4");
  sequence.add(kAnsiHue[background & 7]);
  sequence.add('m');
  return sequence;
}

// Written once, when the program is built: display files change colour every few bytes.
constexpr std::array<ColourSequence, 256> kSequences = [] {
  std::array<ColourSequence, 256> sequences{};
  for (std::size_t colour = 0; colour < sequences.size(); ++colour) {
    sequences[colour] = sequenceOf(colour);
  }
  return sequences;
}();

}  // namespace

std::string_view classicAnsiColour(unsigned char colour) {
  const ColourSequence& sequence = kSequences[colour];
  return {sequence.bytes.data(), sequence.length};
}

// Swapping the red and blue bits undoes itself, so one table turns either way.
unsigned char pcHueOfAnsi(int ansiHue) {
  return static_cast<unsigned char>(kAnsiHue[static_cast<std::size_t>(ansiHue & 7)] - '0');
}

}  // namespace parmoden::atxcat
