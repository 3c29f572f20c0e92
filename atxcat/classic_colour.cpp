// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/classic_colour.h"

#include <array>

namespace parmoden::atxcat {
namespace {

// The PC orders its colour bits blue, green, red; ANSI orders them red, green, blue.
constexpr std::array<char, 8> kAnsiHue = {'0', '4', '2', '6', '1', '5', '3', '7'};

constexpr unsigned char kBrightBit = 0x08;

}  // namespace

std::string classicAnsiColour(unsigned char colour) {
  unsigned char foreground = colour & 0x0F;
  unsigned char background = colour >> 4;
  std::string sequence = "\x1b[0;";
  if (foreground & kBrightBit) sequence += "1;";
  if (background & kBrightBit) sequence += "5;";
  sequence += '3';
  sequence += kAnsiHue[foreground & 7];
  sequence += ";4";
  sequence += kAnsiHue[background & 7];
  sequence += 'm';
  return sequence;
}

// Swapping the red and blue bits undoes itself, so one table turns either way.
unsigned char pcHueOfAnsi(int ansiHue) {
  return static_cast<unsigned char>(kAnsiHue[static_cast<std::size_t>(ansiHue & 7)] - '0');
}

}  // namespace parmoden::atxcat
