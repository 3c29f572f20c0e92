// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "check/shown_colour.h"

#include <algorithm>
#include <array>
#include <vector>

#include "check/visible_bytes.h"
#include "display_code/colour_code.h"

namespace parmoden::check {
namespace {

using display_code::CodeReading;
using display_code::kCodeLength;

constexpr int kBlinkBit = 8;

constexpr std::array<std::string_view, 16> kColourNames = {
    "black",      "blue",           "green",     "cyan",        "red",          "magenta",
    "brown",      "light grey",     "dark grey", "bright blue", "bright green", "bright cyan",
    "bright red", "bright magenta", "yellow",    "white"};

bool isCodeAt(std::string_view text, std::size_t at) {
  return display_code::readCode(text.substr(at)).kind == CodeReading::Kind::Colour;
}

struct Piece {
  bool code;
  std::string_view bytes;
};

std::vector<Piece> piecesOf(std::string_view text) {
  std::vector<Piece> pieces;
  std::size_t textStart = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (!isCodeAt(text, at)) {
      ++at;
      continue;
    }
    if (at > textStart) pieces.push_back({false, text.substr(textStart, at - textStart)});
    pieces.push_back({true, text.substr(at, kCodeLength)});
    at += kCodeLength;
    textStart = at;
  }
  if (textStart < text.size()) pieces.push_back({false, text.substr(textStart)});
  return pieces;
}

std::string colourOf(std::string_view code, unsigned char colour) {
  const int background = colour >> 4;
  const int foreground = colour & 0x0F;
  std::string name = "the colour " +
                     std::string(kColourNames[static_cast<std::size_t>(foreground)]) + " on " +
                     std::string(kColourNames[static_cast<std::size_t>(background % kBlinkBit)]);
  if (background >= kBlinkBit) name += ", blinking";
  return name + " (" + quotedVisible(code) + ")";
}

std::string pieceSeen(const Piece& piece) {
  if (!piece.code) return "the text " + quotedVisible(piece.bytes);
  const unsigned char colour = display_code::readCode(piece.bytes).colour;
  if (colour == display_code::kSaveColour)
    return quotedVisible(piece.bytes) + ", a code that keeps the colour in use and sets none";
  if (colour == display_code::kRestoreColour)
    return quotedVisible(piece.bytes) + ", a code that brings back a colour kept before";
  return colourOf(piece.bytes, colour);
}

// "@", "@X" or "@X" and a digit at the text's end, which the bytes behind it in the bulletin may
// complete to a code.
std::string_view openCodeAtEnd(std::string_view text) {
  for (std::size_t length = kCodeLength - 1; length > 0; --length) {
    if (text.size() < length) continue;
    std::string_view tail = text.substr(text.size() - length);
    if (display_code::readCode(tail).kind == CodeReading::Kind::Unfinished) return tail;
  }
  return {};
}

// What must follow the start of a code to complete it.
std::string missingDigits(std::string_view openCode) {
  constexpr std::string_view kDigits = "0 to 9 or A to F";
  if (openCode.size() == kCodeLength - 1) return "a digit " + std::string(kDigits);
  if (openCode.size() == kCodeLength - 2) return "two digits " + std::string(kDigits);
  return "\"X\" and two digits " + std::string(kDigits);
}

}  // namespace

std::string whatACallerSees(std::string_view bulletinText) {
  std::vector<Piece> pieces = piecesOf(bulletinText);
  std::string seen = "a caller sees as ";
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    if (index > 0) seen += ", then ";
    seen += pieceSeen(pieces[index]);
  }
  bool anyCode = std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.code; });
  if (!anyCode) seen += " (a colour code is \"@X\" and two digits 0 to 9 or A to F)";
  std::string_view open =
      pieces.empty() || pieces.back().code ? std::string_view() : openCodeAtEnd(bulletinText);
  if (!open.empty())
    seen += ", unless the text behind it in the bulletin begins with " + missingDigits(open) +
            ": that makes a colour code of it, and a caller sees neither " + quotedVisible(open) +
            " nor what completes it";
  return seen;
}

}  // namespace parmoden::check
