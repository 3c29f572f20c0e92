#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "atxcat/colour_code_filter.h"

namespace {

using parmoden::atxcat::CodeHandling;
using parmoden::atxcat::ColourCodeFilter;

constexpr std::string_view kUsage =
    "Usage: atxcat [--plain] [FILE]...\n"
    "Shows display files with \"@X\" colour codes as a caller sees them: each valid code\n"
    "becomes its colour, every other byte shows as it stands, in the PC character set.\n"
    "With no FILE, or when FILE is -, reads standard input.\n"
    "\n"
    "  --plain  strip the colour codes instead of showing their colours\n"
    "  --help   show this help and exit\n";

constexpr std::string_view kStandardInput = "-";

// Small enough to keep memory flat on any file; codes across its boundary are held by the filter.
constexpr std::size_t kReadSize = 4096;

struct Options {
  CodeHandling handling = CodeHandling::ToAnsi;
  bool showUsage = false;
  std::vector<std::string> files;
  std::string unknownOption;
};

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
      options.handling = CodeHandling::Strip;
    } else if (argument == "--help") {
      options.showUsage = true;
    } else if (options.unknownOption.empty()) {
      options.unknownOption = argument;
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
  std::ios::sync_with_stdio(false);
  Options options = readOptions(argc, argv);
  if (!options.unknownOption.empty()) {
    std::cerr << "atxcat: unknown option " << options.unknownOption << '\n' << kUsage;
    return 1;
  }
  if (options.showUsage) {
    std::cout << kUsage;
    return 0;
  }

  ColourCodeFilter filter(options.handling);
  bool allShown = true;
  for (const std::string& file : options.files) allShown = showFile(file, filter) && allShown;
  std::cout << filter.endOfOutput() << std::flush;
  if (!std::cout) {
    std::cerr << "atxcat: cannot write to standard output\n";
    return 1;
  }
  return allShown ? 0 : 1;
}
