// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "atxcat/colour_code_filter.h"
#include "atxcat/page_file.h"
#include "platform/posix_file_system.h"
#include "platform/standard_descriptors.h"

namespace {

using parmoden::atxcat::ColourCodeFilter;
using parmoden::atxcat::OutputMode;
using parmoden::atxcat::PageFailure;
using parmoden::atxcat::PageFile;

constexpr std::string_view kUsageLine =
    "Usage: atxcat [--ansi | --plain | --html [--title TITLE] [-o PAGE]] [FILE]...\n";

constexpr std::string_view kHelp =
    "\n"
    "Shows display files with \"@X\" colour codes as a caller sees them: each valid code\n"
    "becomes its colour, every other byte shows as it stands, in the PC character set.\n"
    "The PC console's escape sequences (colours, cursor movement, erasing) are checked and\n"
    "shown; any other control byte or sequence shows as the PC's glyph for it.\n"
    "With no FILE, or when FILE is -, reads standard input.\n"
    "\n"
    "  --ansi     write a classic ANSI file instead: the bytes as they are, each colour\n"
    "             as an ANSI sequence (atxcat --ansi bulletin.bbs > bulletin.ans)\n"
    "  --plain    leave the colours out\n"
    "  --html     write a web page instead: the text as text, in the PC's characters and\n"
    "             colours on its 80-column screen, with nothing fetched from elsewhere\n"
    "             (atxcat --html -o bulletin.html bulletin.bbs)\n"
    "  --title TITLE\n"
    "             the page's title, instead of the files' names\n"
    "  -o PAGE    write the page beside PAGE and rename it over PAGE once whole, so that\n"
    "             a web server never serves part of one; PAGE stays as it was when a\n"
    "             file cannot be read\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every file was shown; 1 when a file could not be read,\n"
    "standard output could not be written, or --ansi would write to a terminal;\n"
    "2 for a command line that cannot be run.\n";

constexpr std::string_view kMoreHelp = "Try 'atxcat --help' for more information.\n";

constexpr std::string_view kVersion = "atxcat (parmoden) " ATXCAT_VERSION "\n";

// The exit status of a command line that cannot be run, as other Linux commands give it.
constexpr int kUsageError = 2;

constexpr std::string_view kStandardInput = "-";

// Large enough that the calls per piece cost nothing beside its bytes, small enough to keep memory
// flat on any file; codes across its boundary are held by the filter.
constexpr std::size_t kReadSize = 64 * 1024;

struct Options {
  OutputMode mode = OutputMode::Terminal;
  bool showHelp = false;
  bool showVersion = false;
  std::vector<std::string> files;
  std::optional<std::string> title;
  std::optional<std::string> page;  // the file that -o names
  std::string mistake;              // what is wrong with the command line, empty when nothing is
};

void noteMistake(Options& options, std::string mistake) {
  if (options.mistake.empty()) options.mistake = std::move(mistake);
}

std::string_view optionOf(OutputMode mode) {
  switch (mode) {
    case OutputMode::Plain:
      return "--plain";
    case OutputMode::AnsiFile:
      return "--ansi";
    case OutputMode::HtmlPage:
      return "--html";
    case OutputMode::Terminal:
      break;
  }
  return "";
}

void chooseMode(Options& options, OutputMode mode) {
  if (options.mode != OutputMode::Terminal && options.mode != mode) {
    if (options.mode != OutputMode::HtmlPage && mode != OutputMode::HtmlPage) {
      noteMistake(options, "--ansi and --plain exclude each other");
    } else {
      OutputMode other = mode == OutputMode::HtmlPage ? options.mode : mode;
      noteMistake(options, std::string(optionOf(other)) + " and --html exclude each other");
    }
  }
  options.mode = mode;
}

// The argument after an option that takes one, or nothing when the command line ends first.
std::optional<std::string> valueOf(int argc, char** argv, int& index) {
  if (index + 1 >= argc) return std::nullopt;
  return std::string(argv[++index]);
}

void readValue(Options& options, std::optional<std::string>& value, int argc, char** argv,
               int& index) {
  std::string option = argv[index];
  value = valueOf(argc, argv, index);
  if (!value) noteMistake(options, option + " needs a value");
}

Options readOptions(int argc, char** argv) {
  Options options;
  bool optionsEnded = false;
  for (int index = 1; index < argc; ++index) {
    std::string_view argument = argv[index];
    if (optionsEnded || argument == kStandardInput || !argument.starts_with('-')) {
      options.files.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--plain") {
      chooseMode(options, OutputMode::Plain);
    } else if (argument == "--ansi") {
      chooseMode(options, OutputMode::AnsiFile);
    } else if (argument == "--html") {
      chooseMode(options, OutputMode::HtmlPage);
    } else if (argument == "--title") {
      readValue(options, options.title, argc, argv, index);
    } else if (argument == "-o") {
      readValue(options, options.page, argc, argv, index);
    } else if (argument == "--help") {
      options.showHelp = true;
    } else if (argument == "--version") {
      options.showVersion = true;
    } else {
      noteMistake(options, "unknown option '" + std::string(argument) + "'");
    }
  }
  if ((options.title || options.page) && options.mode != OutputMode::HtmlPage) {
    noteMistake(options, "--title and -o go with --html");
  }
  if (options.files.empty()) options.files.emplace_back(kStandardInput);
  return options;
}

// The names of the files without their directories, which a web page has no business showing.
std::string titleOfFiles(const std::vector<std::string>& files) {
  std::string title;
  for (const std::string& file : files) {
    if (!title.empty()) title += ", ";
    title += file == kStandardInput ? "standard input" : file.substr(file.find_last_of('/') + 1);
  }
  return title;
}

void reportFailure(std::string_view file, std::string_view what, int errorNumber) {
  std::cerr << "atxcat: " << file << ": " << what;
  if (errorNumber != 0) std::cerr << ": " << std::strerror(errorNumber);
  std::cerr << '\n';
}

// Where the output goes: standard output or the new page.
using Output = std::function<void(const std::string&)>;

// The error number of a read that broke off (0 when the system gave none), or nothing when the
// stream was read to its end.
std::optional<int> showStream(std::istream& in, ColourCodeFilter& filter, const Output& output) {
  errno = 0;
  std::array<char, kReadSize> buffer;
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    output(filter.feed({buffer.data(), static_cast<std::size_t>(in.gcount())}));
  }
  std::optional<int> readError;
  if (in.bad()) readError = errno;
  output(filter.endOfFile());
  return readError;
}

bool showFile(const std::string& file, ColourCodeFilter& filter, const Output& output) {
  if (file == kStandardInput) {
    auto readError = showStream(std::cin, filter, output);
    if (readError) reportFailure("standard input", "cannot read", *readError);
    return !readError;
  }
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) {
    reportFailure(file, "cannot open", errno);
    return false;
  }
  auto readError = showStream(in, filter, output);
  if (readError) reportFailure(file, "cannot read", *readError);
  return !readError;
}

bool showFiles(const Options& options, ColourCodeFilter& filter, const Output& output) {
  bool allShown = true;
  for (const std::string& file : options.files) {
    allShown = showFile(file, filter, output) && allShown;
  }
  output(filter.endOfOutput());
  return allShown;
}

void reportPageFailure(const PageFailure& failure) {
  reportFailure(failure.path, failure.what, failure.errorNumber);
}

// The page is put in place only when every file was read, so a web server keeps the old one
// rather than get a page with a file missing.
int writePage(const Options& options, ColourCodeFilter& filter) {
  parmoden::platform::PosixFileSystem files;
  PageFile page(files, *options.page);
  if (auto failure = page.create()) {
    reportPageFailure(*failure);
    return 1;
  }
  if (!showFiles(options, filter, [&](const std::string& bytes) { page.write(bytes); })) {
    std::cerr << "atxcat: " << *options.page << ": left as it was\n";
    return 1;
  }
  if (auto failure = page.putInPlace()) {
    reportPageFailure(*failure);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a file must not become standard output or error.
  parmoden::platform::occupyClosedStandardDescriptors();
  std::ios::sync_with_stdio(false);
  Options options = readOptions(argc, argv);
  if (!options.mistake.empty()) {
    std::cerr << "atxcat: " << options.mistake << '\n' << kUsageLine << kMoreHelp;
    return kUsageError;
  }
  if (options.showHelp) {
    std::cout << kUsageLine << kHelp;
    return 0;
  }
  if (options.showVersion) {
    std::cout << kVersion;
    return 0;
  }

  // An ANSI file holds the display file's own bytes, escape sequences too: a terminal must not
  // get them unchecked.
  if (options.mode == OutputMode::AnsiFile && isatty(STDOUT_FILENO)) {
    std::cerr << "atxcat: --ansi writes a file, not to a terminal: redirect standard output\n";
    return 1;
  }

  ColourCodeFilter filter(options.mode, options.title.value_or(titleOfFiles(options.files)));
  if (options.page) return writePage(options, filter);
  bool allShown = showFiles(options, filter, [](const std::string& bytes) { std::cout << bytes; });
  std::cout << std::flush;
  if (!std::cout) {
    std::cerr << "atxcat: cannot write to standard output\n";
    return 1;
  }
  return allShown ? 0 : 1;
}
