#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "run/bulletin_config.h"

namespace parmoden::check {

enum class WarningKind {
  LineFeedLineEnds,
  CommaMovesValues,
  TextBehindQuote,
  QuoteLeftOpen,
  MoreThanFifteenLines,
  TrailingSpaces,
  ColourNotHexDigit,
};

struct Warning {
  WarningKind kind;
  std::string text;
};

// What usually goes wrong in the file as a sysop's editor shows it, line by line.
std::vector<Warning> lineWarnings(std::string_view fileBytes);

// What stands out in the first valuesRead values as the reader delivered them.
std::vector<Warning> valueWarnings(const run::BulletinConfig& values, std::size_t valuesRead);

}  // namespace parmoden::check
