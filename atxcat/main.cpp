#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "atxcat/colour_code_filter.h"
#include "platform/standard_descriptors.h"

namespace {

using parmoden::atxcat::ColourCodeFilter;
using parmoden::atxcat::OutputMode;

constexpr std::string_view kUsageLine = "Usage: atxcat [--ansi | --plain] [FILE]...\n";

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

// Small enough to keep memory flat on any file; codes across its boundary are held by the filter.
constexpr std::size_t kReadSize = 4096;

struct Options {
  OutputMode mode = OutputMode::Terminal;
  bool showHelp = false;
  bool showVersion = false;
  std::vector<std::string> files;
  std::string mistake;  // what is wrong with the command line, empty when nothing is
};

void chooseMode(Options& options, OutputMode mode) {
  if (options.mode != OutputMode::Terminal && options.mode != mode && options.mistake.empty()) {
    options.mistake = "--ansi and --plain exclude each other";
  }
  options.mode = mode;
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
    } else if (argument == "--help") {
      options.showHelp = true;
    } else if (argument == "--version") {
      options.showVersion = true;
    } else if (options.mistake.empty()) {
      options.mistake = "unknown option '" + std::string(argument) + "'";
    }
  }
  if (options.files.empty()) options.files.emplace_back(kStandardInput);
  return options;
}

void reportFailure(std::string_view file, std::string_view what, int errorNumber) {
  std::cerr << "atxcat: " << file << ": " << what;
  if (errorNumber != 0) std::cerr << ": " << std::strerror(errorNumber);
  std::cerr << '\n';
}

// The error number of a read that broke off (0 when the system gave none), or nothing when the
// stream was read to its end.
std::optional<int> showStream(std::istream& in, ColourCodeFilter& filter) {
  errno = 0;
  std::array<char, kReadSize> buffer;
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    std::cout << filter.feed({buffer.data(), static_cast<std::size_t>(in.gcount())});
  }
  std::optional<int> readError;
  if (in.bad()) readError = errno;
  std::cout << filter.endOfFile();
  return readError;
}

bool showFile(const std::string& file, ColourCodeFilter& filter) {
  if (file == kStandardInput) {
    auto readError = showStream(std::cin, filter);
    if (readError) reportFailure("standard input", "cannot read", *readError);
    return !readError;
  }
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) {
    reportFailure(file, "cannot open", errno);
    return false;
  }
  auto readError = showStream(in, filter);
  if (readError) reportFailure(file, "cannot read", *readError);
  return !readError;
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

  ColourCodeFilter filter(options.mode);
  bool allShown = true;
  for (const std::string& file : options.files) allShown = showFile(file, filter) && allShown;
  std::cout << filter.endOfOutput() << std::flush;
  if (!std::cout) {
    std::cerr << "atxcat: cannot write to standard output\n";
    return 1;
  }
  return allShown ? 0 : 1;
}
