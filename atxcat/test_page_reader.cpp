// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/test_page_reader.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace parmoden::atxcat::page_reader {
namespace {

// The tags of the head in their order; the title's text stands between the two title tags.
constexpr std::array<std::string_view, 13> kHeadTags = {
    "<!DOCTYPE html>",
    "<html>",
    "<head>",
    "<meta charset=\"utf-8\">",
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
    "<title>",
    "</title>",
    "<style>",
    "</style>",
    "</head>",
    "<body>",
    "<pre>",
    "\n",
};
constexpr std::string_view kClosing = "</pre>\n</body>\n</html>\n";

constexpr std::array<std::pair<std::string_view, char>, 5> kReferences = {{
    {"&lt;", '<'},
    {"&gt;", '>'},
    {"&amp;", '&'},
    {"&quot;", '"'},
    {"&#39;", '\''},
}};

bool isHexDigit(char digit) {
  return (digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f');
}

// "bX", "fY" or "bX fY", with no background 0: that is the block's own.
std::optional<std::pair<char, char>> runColours(std::string_view classes) {
  char background = '0';
  char foreground = '7';
  if (classes.size() >= 2 && classes[0] == 'b' && isHexDigit(classes[1]) && classes[1] != '0') {
    background = classes[1];
    classes.remove_prefix(classes.size() > 2 ? 3 : 2);
    if (classes.empty()) return std::pair{background, foreground};
  }
  if (classes.size() == 2 && classes[0] == 'f' && isHexDigit(classes[1])) {
    return std::pair{background, classes[1]};
  }
  return std::nullopt;
}

std::size_t utf8Length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

class BlockReader {
 public:
  explicit BlockReader(ReadPage& page) : page_(page) { page_.rows.emplace_back(); }

  void read(std::string_view block) {
    while (!block.empty() && page_.error.empty()) readPiece(block);
    if (inRun_ && page_.error.empty()) page_.error = "a run is not closed";
  }

 private:
  void readPiece(std::string_view& block) {
    if (take(block, "\n")) {
      expectOutsideRun("a line end inside a run");
      page_.rows.emplace_back();
    } else if (take(block, "<br class=\"s\">")) {
      expectOutsideRun("a wrapped line's break inside a run");
      page_.rows.emplace_back().wrapped = true;
    } else if (take(block, "</span>")) {
      if (!inRun_) page_.error = "a run closed that was not opened";
      inRun_ = false;
      colours_ = {'0', '7'};
    } else if (take(block, "<span class=\"")) {
      openRun(block);
    } else if (block[0] == '&') {
      readReference(block);
    } else if (block[0] == '<' || block[0] == '>' || static_cast<unsigned char>(block[0]) < 0x20 ||
               block[0] == 0x7F) {
      page_.error =
          "markup or a control character in the text: " + std::string(block.substr(0, 20));
    } else {
      std::size_t length = utf8Length(static_cast<unsigned char>(block[0]));
      addCell(std::string(block.substr(0, length)));
      block.remove_prefix(std::min(length, block.size()));
    }
  }

  bool take(std::string_view& block, std::string_view piece) {
    if (!block.starts_with(piece)) return false;
    block.remove_prefix(piece.size());
    return true;
  }

  void expectOutsideRun(const char* what) {
    if (inRun_) page_.error = what;
  }

  void openRun(std::string_view& block) {
    std::size_t end = block.find("\">");
    auto colours = end == std::string_view::npos ? std::nullopt : runColours(block.substr(0, end));
    if (inRun_ || !colours) {
      page_.error = "not a run of the converter's: " + std::string(block.substr(0, 20));
      return;
    }
    colours_ = *colours;
    inRun_ = true;
    ++page_.elements;
    block.remove_prefix(end + 2);
  }

  void readReference(std::string_view& block) {
    for (auto [reference, character] : kReferences) {
      if (take(block, reference)) {
        addCell(std::string(1, character));
        return;
      }
    }
    page_.error = "not a reference of the converter's: " + std::string(block.substr(0, 10));
  }

  void addCell(std::string glyph) {
    bool blank = glyph == " " || glyph == "\u00A0";
    page_.rows.back().cells.push_back({glyph, colours_.first, blank ? '-' : colours_.second});
  }

  ReadPage& page_;
  std::pair<char, char> colours_ = {'0', '7'};
  bool inRun_ = false;
};

// The head's tags in their order, and the title between its two; gives what follows the head.
std::optional<std::string_view> readHead(std::string_view page, ReadPage& read) {
  for (std::string_view tag : kHeadTags) {
    std::size_t at = page.find(tag);
    if (at == std::string_view::npos) {
      read.error = "the head has no " + std::string(tag);
      return std::nullopt;
    }
    std::string_view between = page.substr(0, at);
    if (tag == "</title>") {
      read.title = std::string(between);
    } else if (tag != "</style>" && between.find_first_not_of('\n') != std::string_view::npos) {
      read.error = "the head holds " + std::string(between) + " before " + std::string(tag);
      return std::nullopt;
    }
    if (between.find('<') != std::string_view::npos) {
      read.error = "markup in the head: " + std::string(between);
      return std::nullopt;
    }
    page.remove_prefix(at + tag.size());
  }
  return page;
}

}  // namespace

std::string PageRow::text() const {
  std::string text;
  for (const PageCell& cell : cells) text += cell.glyph;
  return text;
}

std::string PageRow::colours() const {
  std::string colours;
  for (const PageCell& cell : cells) {
    colours += cell.background;
    colours += cell.foreground;
  }
  return colours;
}

std::vector<std::string> ReadPage::texts() const {
  std::vector<std::string> texts;
  for (const PageRow& row : rows) texts.push_back(row.text());
  return texts;
}

ReadPage readPage(const std::string& page) {
  ReadPage read;
  std::optional<std::string_view> body = readHead(page, read);
  if (!body) return read;
  if (!body->ends_with(kClosing)) {
    read.error = "the page does not end as the converter ends it";
    return read;
  }
  std::string_view block = body->substr(0, body->size() - kClosing.size());
  BlockReader(read).read(block);
  // The block's last row ends with a line end, which begins no row.
  if (read.rows.back().cells.empty() && !read.rows.back().wrapped) read.rows.pop_back();
  return read;
}

}  // namespace parmoden::atxcat::page_reader
