// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace parmoden::display_code {

// A colour code of a display file, read as a strict BBS reads it: "@X" and two upper-case
// hexadecimal digits, the background's and then the foreground's. Only "@" begins one, and a
// strict display shows "@X0a" or "@x0A" as text.
inline constexpr char kCodeStart = '@';
inline constexpr char kCodeLetter = 'X';
inline constexpr std::size_t kCodeLength = 4;

// Display files use these two codes to save and restore the colour rather than to set one.
inline constexpr unsigned char kSaveColour = 0x00;
inline constexpr unsigned char kRestoreColour = 0xFF;

// The digit's value for each byte, looked up, since codes come every few bytes of a bulletin.
inline constexpr unsigned char kNotADigit = 0xFF;
inline constexpr std::array<unsigned char, 256> kDigitValues = [] {
  std::array<unsigned char, 256> values{};
  for (std::size_t byte = 0; byte < values.size(); ++byte) {
    if (byte >= '0' && byte <= '9') {
      values[byte] = static_cast<unsigned char>(byte - '0');
    } else if (byte >= 'A' && byte <= 'F') {
      values[byte] = static_cast<unsigned char>(byte - 'A' + 10);
    } else {
      values[byte] = kNotADigit;
    }
  }
  return values;
}();

constexpr unsigned char digitValue(char byte) {
  return kDigitValues[static_cast<unsigned char>(byte)];
}

constexpr bool isDigit(char byte) {
  return digitValue(byte) != kNotADigit;
}

// Whether the byte may stand at that place of a code, counted from 0 at its "@".
constexpr bool fitsACodeAt(std::size_t place, char byte) {
  if (place == 0) return byte == kCodeStart;
  if (place == 1) return byte == kCodeLetter;
  return isDigit(byte);
}

// What bytes are from their start on: a whole code and its colour (the background in the high
// four bits), the start of a code that they end too soon to tell (no bytes at all among them), or
// text, where a byte of them breaks the code off.
struct CodeReading {
  enum class Kind { Colour, Unfinished, Text } kind = Kind::Text;
  unsigned char colour = 0;
};

constexpr CodeReading readCode(std::string_view bytes) {
  const std::size_t known = bytes.size() < kCodeLength ? bytes.size() : kCodeLength;
  for (std::size_t place = 0; place < known; ++place) {
    if (!fitsACodeAt(place, bytes[place])) return {CodeReading::Kind::Text};
  }
  if (known < kCodeLength) return {CodeReading::Kind::Unfinished};
  const auto colour = digitValue(bytes[2]) << 4 | digitValue(bytes[3]);
  return {CodeReading::Kind::Colour, static_cast<unsigned char>(colour)};
}

}  // namespace parmoden::display_code
