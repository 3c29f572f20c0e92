// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <string>
#include <string_view>

namespace parmoden::atxcat {

// One character in UTF-8; every glyph of the PC screen takes one to three bytes.
struct Utf8Glyph {
  std::array<char, 3> bytes;
  unsigned char length;

  constexpr std::string_view text() const { return {bytes.data(), length}; }
};

// The glyph the PC screen shows for each byte: control bytes too become their glyphs (ESC an
// arrow, BEL a dot), so nothing reaches the terminal as a control.
extern const std::array<Utf8Glyph, 256> kCp437Glyphs;

// The PC console moved the cursor on these control bytes, as a terminal does, instead of showing
// their glyphs.
constexpr bool movesTheCursor(unsigned char byte) {
  return byte == '\r' || byte == '\n' || byte == '\t' || byte == '\b';
}

inline std::string_view cp437Glyph(unsigned char byte) {
  return kCp437Glyphs[byte].text();
}

inline void appendCp437Glyph(std::string& out, unsigned char byte) {
  out += cp437Glyph(byte);
}

}  // namespace parmoden::atxcat
