// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/page_markup.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

#include "atxcat/cp437.h"

namespace parmoden::atxcat {
namespace {

// The 16 PC colours as the VGA's palette shows them.
constexpr std::array<std::string_view, 16> kPalette = {
    "#000", "#00a", "#0a0", "#0aa", "#a00", "#a0a", "#a50", "#aaa",
    "#555", "#55f", "#5f5", "#5ff", "#f55", "#f5f", "#ff5", "#fff",
};
constexpr std::string_view kHexDigits = "0123456789abcdef";

// The colours that the block's own style shows, so that text in them needs no element.
constexpr unsigned char kBlockForeground = 0x07;
constexpr unsigned char kBlockBackground = 0x00;

// Each cell is 8 by 16 pixels, the PC's text font: the usual monospaced fonts are 0.6 em wide, so
// at this size (a multiple of 1/64 pixel, as browsers keep font sizes) they are a hair under 8
// pixels wide and 80 columns never need more than 640. An element of a run has the row's full
// height, so backgrounds meet from row to row whatever the font's own height.
constexpr std::string_view kStyle =
    "html{background:#000;-webkit-text-size-adjust:100%;text-size-adjust:100%}\n"
    "body{margin:0;padding:16px 8px}\n"
    "pre{margin:0;color:#aaa;font:13.28125px/16px \"DejaVu Sans Mono\",\"Liberation Mono\","
    "monospace}\n"
    "pre span{display:inline-block;height:16px;vertical-align:top}\n"
    ".s{visibility:hidden}\n";

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

std::string colourRules() {
  std::string rules;
  for (std::size_t colour = 0; colour < kPalette.size(); ++colour) {
    rules +=
        std::string(".f") + kHexDigits[colour] + "{color:" + std::string(kPalette[colour]) + "}";
  }
  rules += '\n';
  for (std::size_t colour = 1; colour < kPalette.size(); ++colour) {
    rules += std::string(".b") + kHexDigits[colour] +
             "{background:" + std::string(kPalette[colour]) + "}";
  }
  return rules + '\n';
}

// The characters that markup gives a meaning to, as references; every other byte is its glyph.
std::optional<std::string_view> characterReference(unsigned char byte) {
  switch (byte) {
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '&':
      return "&amp;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return std::nullopt;
  }
}

// A byte's text on the page: a reference has at most six bytes, a glyph three.
struct PageGlyph {
  std::array<char, 7> bytes;
  unsigned char length;
};

// Looked up rather than worked out again for every cell.
const std::array<PageGlyph, 256> kPageGlyphs = [] {
  std::array<PageGlyph, 256> glyphs{};
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
    auto value = static_cast<unsigned char>(byte);
    std::string_view text = characterReference(value).value_or(cp437Glyph(value));
    std::copy(text.begin(), text.end(), glyphs[byte].bytes.begin());
    glyphs[byte].length = static_cast<unsigned char>(text.size());
  }
  return glyphs;
}();

// The page's text is most of its bytes: each glyph is copied whole, as the eight bytes of its
// entry, into room made for all of them, and the next one written over what it does not use.
void appendPageGlyphs(std::string& out, std::span<const ScreenCell> cells) {
  std::size_t size = out.size();
  out.resize(size + cells.size() * sizeof(PageGlyph));
  char* at = out.data() + size;
  for (const ScreenCell& cell : cells) {
    const PageGlyph& glyph = kPageGlyphs[cell.byte];
    std::memcpy(at, &glyph, sizeof glyph);
    at += glyph.length;
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
}

// NUL, the space and 0xFF show as blanks, whose foreground nobody sees.
bool isBlank(unsigned char byte) {
  return byte == 0x00 || byte == ' ' || byte == 0xFF;
}

struct Utf8Character {
  std::optional<char32_t> codePoint;  // nothing for bytes that are no UTF-8
  std::size_t length = 1;             // the bytes it takes, at least one
};

// The shortest form only, no surrogates, nothing past U+10FFFF.
Utf8Character decodeUtf8(std::string_view bytes) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  unsigned char lowestSecond = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char highestSecond = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (lead < 0xC2 || lead > 0xF4 || bytes.size() < length || byte(1) < lowestSecond ||
      byte(1) > highestSecond) {
    return {std::nullopt, 1};
  }
  char32_t codePoint = lead & (0x7F >> length);
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0) != 0x80) return {std::nullopt, 1};
    codePoint = codePoint << 6 | (byte(at) & 0x3F);
  }
  return {codePoint, length};
}

// Control characters and noncharacters have no place in a page's text.
bool belongsInText(char32_t codePoint) {
  bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
  bool noncharacter =
      (codePoint >= 0xFDD0 && codePoint <= 0xFDEF) || (codePoint & 0xFFFE) == 0xFFFE;
  return !control && !noncharacter;
}

// A title comes from a file name or the command line: its UTF-8 is kept, and anything else shows
// as the replacement character.
void appendTitleText(std::string& out, std::string_view title) {
  while (!title.empty()) {
    Utf8Character character = decodeUtf8(title);
    if (!character.codePoint || !belongsInText(*character.codePoint)) {
      out += kReplacementCharacter;
    } else if (auto reference = characterReference(static_cast<unsigned char>(title[0]))) {
      out += *reference;
    } else {
      out += title.substr(0, character.length);
    }
    title.remove_prefix(character.length);
  }
}

// Cells of a row, up to end, of one background and one foreground, or of blanks alone.
struct Run {
  std::size_t end = 0;
  unsigned char background = 0;
  std::optional<unsigned char> foreground;

  // Blanks alone show in the block's own foreground.
  unsigned char shownColour() const {
    return static_cast<unsigned char>(background << 4 | foreground.value_or(kBlockForeground));
  }
};

bool hasBackgroundOf(const ScreenCell& cell, unsigned char colour) {
  return ((cell.colour ^ colour) & 0xF0) == 0;
}

// A blank joins the run before it when the background is the same, so spaces between words in
// different colours do not split the row into more elements. Until its first glyph a run holds
// blanks alone; from it on, most cells have the run's very colour, which one comparison finds.
Run runFrom(std::span<const ScreenCell> cells, std::size_t begin) {
  unsigned char colour = cells[begin].colour;
  std::size_t end = begin;
  while (end < cells.size() && isBlank(cells[end].byte) && hasBackgroundOf(cells[end], colour)) {
    ++end;
  }
  if (end == cells.size() || !hasBackgroundOf(cells[end], colour)) {
    return {end, static_cast<unsigned char>(colour >> 4), std::nullopt};
  }
  colour = cells[end].colour;
  while (end < cells.size() &&
         (cells[end].colour == colour ||
          (isBlank(cells[end].byte) && hasBackgroundOf(cells[end], colour)))) {
    ++end;
  }
  return {end, static_cast<unsigned char>(colour >> 4), static_cast<unsigned char>(colour & 0x0F)};
}

constexpr unsigned char kBlockColour = kBlockBackground << 4 | kBlockForeground;

// The start of a run's element for each colour it shows in; the block's own colour needs none.
std::string runStartOf(unsigned char colour) {
  auto background = static_cast<unsigned char>(colour >> 4);
  auto foreground = static_cast<unsigned char>(colour & 0x0F);
  std::string start = "<span class=\"";
  if (background != kBlockBackground) {
    start += 'b';
    start += kHexDigits[background];
    if (foreground != kBlockForeground) start += ' ';
  }
  if (foreground != kBlockForeground) {
    start += 'f';
    start += kHexDigits[foreground];
  }
  return start + "\">";
}

const std::array<std::string, 256> kRunStarts = [] {
  std::array<std::string, 256> starts;
  for (std::size_t colour = 0; colour < starts.size(); ++colour) {
    if (colour != kBlockColour) starts[colour] = runStartOf(static_cast<unsigned char>(colour));
  }
  return starts;
}();

void appendRun(std::string& out, std::span<const ScreenCell> cells, std::size_t begin,
               const Run& run) {
  unsigned char colour = run.shownColour();
  out += kRunStarts[colour];
  appendPageGlyphs(out, cells.subspan(begin, run.end - begin));
  if (colour != kBlockColour) out += "</span>";
}

}  // namespace

std::string pageOpening(std::string_view title) {
  std::string opening =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  appendTitleText(opening, title);
  opening += "</title>\n<style>\n";
  opening += kStyle;
  opening += colourRules();
  opening += "</style>\n</head>\n<body>\n<pre>\n";
  return opening;
}

void appendRowMarkup(std::string& out, const ScreenRow& row) {
  std::span<const ScreenCell> cells(row.cells.data(), row.cells.size());
  for (std::size_t begin = 0; begin < cells.size();) {
    Run run = runFrom(cells, begin);
    appendRun(out, cells, begin, run);
    begin = run.end;
  }
}

}  // namespace parmoden::atxcat
