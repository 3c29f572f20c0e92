// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/command_line.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace parmoden::atxcat {
namespace {

// The page's title or the page itself, from the argument after the option.
using PageValue = std::optional<std::string> Request::*;

// Each option once: its name, what it sets, the name of the value it takes, its lines in the help.
struct Option {
  std::string_view name;
  std::variant<OutputMode, PageValue, Command> sets;
  std::string_view valueName;
  std::string_view help;
};

// In the order of the help.
constexpr std::array<Option, 7> kOptions = {{
    {"--ansi", OutputMode::AnsiFile, "",
     "write a classic ANSI file instead: the bytes as they are, each colour\n"
     "as an ANSI sequence (atxcat --ansi bulletin.bbs > bulletin.ans)"},
    {"--plain", OutputMode::Plain, "", "leave the colours out"},
    {"--html", OutputMode::HtmlPage, "",
     "write a web page instead: the text as text, in the PC's characters and\n"
     "colours on its 80-column screen, with nothing fetched from elsewhere\n"
     "(atxcat --html -o bulletin.html bulletin.bbs)"},
    {"--title", &Request::title, "TITLE", "the page's title, instead of the files' names"},
    {"-o", &Request::page, "PAGE",
     "write the page beside PAGE and rename it over PAGE once whole, so that\n"
     "a web server never serves part of one; PAGE stays as it was when a\n"
     "file cannot be read"},
    {"--help", Command::Help, "", "show this help and exit"},
    {"--version", Command::Version, "", "show the version and exit"},
}};

constexpr std::string_view kUsageLine =
    "Usage: atxcat [--ansi | --plain | --html [--title TITLE] [-o PAGE]] [FILE]...\n";

constexpr std::string_view kEndOfOptions = "--";
// The help's indent of an option, and its column for the option's text.
constexpr std::size_t kIndent = 2;
constexpr std::size_t kHelpColumn = 13;

const Option* optionNamed(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

std::string_view optionOf(OutputMode mode) {
  for (const Option& option : kOptions) {
    if (const OutputMode* sets = std::get_if<OutputMode>(&option.sets); sets && *sets == mode)
      return option.name;
  }
  return "";
}

Refusal refusal(const std::string& mistake) {
  return Refusal{"atxcat: " + mistake + "\n" + std::string(kUsageLine) +
                 "Try 'atxcat --help' for more information.\n"};
}

// A second mode is a mistake unless it is the same one again.
std::optional<std::string> modeMistake(OutputMode chosen, OutputMode mode) {
  if (chosen == OutputMode::Terminal || chosen == mode) return std::nullopt;
  if (chosen != OutputMode::HtmlPage && mode != OutputMode::HtmlPage) {
    return std::string(optionOf(OutputMode::AnsiFile)) + " and " +
           std::string(optionOf(OutputMode::Plain)) + " exclude each other";
  }
  OutputMode other = mode == OutputMode::HtmlPage ? chosen : mode;
  return std::string(optionOf(other)) + " and " + std::string(optionOf(OutputMode::HtmlPage)) +
         " exclude each other";
}

// The request as the arguments read so far have made it.
struct Reading {
  Request request;
  bool help = false;
  bool version = false;
};

// Takes the option at arguments[index], and the value after it when it takes one; what is wrong
// with it, or nothing.
std::optional<std::string> take(Reading& reading, const Option& option,
                                std::span<const std::string_view> arguments, std::size_t& index) {
  return std::visit(
      [&](auto sets) -> std::optional<std::string> {
        if constexpr (std::is_same_v<decltype(sets), OutputMode>) {
          std::optional<std::string> mistake = modeMistake(reading.request.mode, sets);
          reading.request.mode = sets;
          return mistake;
        } else if constexpr (std::is_same_v<decltype(sets), PageValue>) {
          if (index + 1 >= arguments.size()) return std::string(option.name) + " needs a value";
          reading.request.*sets = std::string(arguments[++index]);
          return std::nullopt;
        } else {
          (sets == Command::Help ? reading.help : reading.version) = true;
          return std::nullopt;
        }
      },
      option.sets);
}

CommandLine finished(Reading reading) {
  Request& request = reading.request;
  if ((request.title || request.page) && request.mode != OutputMode::HtmlPage)
    return refusal("--title and -o go with --html");
  if (request.files.empty()) request.files.emplace_back(kStandardInput);
  request.command = reading.help      ? Command::Help
                    : reading.version ? Command::Version
                                      : Command::Show;
  return request;
}

}  // namespace

CommandLine readCommandLine(std::span<const std::string_view> arguments) {
  Reading reading;
  bool optionsEnded = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    std::string_view argument = arguments[index];
    if (optionsEnded || argument == kStandardInput || !argument.starts_with('-')) {
      reading.request.files.emplace_back(argument);
    } else if (argument == kEndOfOptions) {
      optionsEnded = true;
    } else if (const Option* option = optionNamed(argument)) {
      if (std::optional<std::string> mistake = take(reading, *option, arguments, index))
        return refusal(*mistake);
    } else {
      return refusal("unknown option '" + std::string(argument) + "'");
    }
  }
  return finished(std::move(reading));
}

namespace {

// The option and its value's name, then its lines of help at the help's column, below the option
// when the option reaches it.
std::string helpOf(const Option& option) {
  std::string synopsis(kIndent, ' ');
  synopsis += option.name;
  if (!option.valueName.empty()) {
    synopsis += ' ';
    synopsis += option.valueName;
  }
  std::string text = synopsis.size() + kIndent > kHelpColumn
                         ? synopsis + "\n" + std::string(kHelpColumn, ' ')
                         : synopsis + std::string(kHelpColumn - synopsis.size(), ' ');
  for (char byte : option.help) {
    text += byte;
    if (byte == '\n') text.append(kHelpColumn, ' ');
  }
  return text + "\n";
}

}  // namespace

std::string helpText() {
  std::string options;
  for (const Option& option : kOptions) options += helpOf(option);
  return std::string(kUsageLine) +
         "\n"
         "Shows display files with \"@X\" colour codes as a caller sees them: each valid code\n"
         "becomes its colour, every other byte shows as it stands, in the PC character set.\n"
         "The PC console's escape sequences (colours, cursor movement, erasing) are checked and\n"
         "shown; any other control byte or sequence shows as the PC's glyph for it.\n"
         "With no FILE, or when FILE is -, reads standard input.\n"
         "\n" +
         options +
         "\n"
         "Exit status: 0 when every file was shown; 1 when a file could not be read,\n"
         "standard output could not be written, or --ansi would write to a terminal;\n"
         "2 for a command line that cannot be run.\n";
}

std::string versionText() {
  return "atxcat (parmoden) " ATXCAT_VERSION "\n";
}

}  // namespace parmoden::atxcat
