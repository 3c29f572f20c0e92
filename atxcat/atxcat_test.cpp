#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "atxcat/colour_code_filter.h"

namespace parmoden::atxcat {
namespace {

namespace fs = std::filesystem;

const std::string kReset = "\x1b[0m";

std::string sgr(int foreground, int background) {
  return "\x1b[" + std::to_string(foreground) + ";" + std::to_string(background) + "m";
}

std::string filtered(CodeHandling handling, std::initializer_list<std::string_view> pieces) {
  ColourCodeFilter filter(handling);
  std::string out;
  for (std::string_view piece : pieces) out += filter.feed(piece);
  out += filter.endOfFile();
  return out + filter.endOfOutput();
}

// Terminal numbers written out per PC digit 0 to F, not derived, so a wrong bit order shows.
constexpr std::array<int, 16> kForeground = {30, 34, 32, 36, 31, 35, 33, 37,
                                             90, 94, 92, 96, 91, 95, 93, 97};
constexpr std::array<int, 16> kBackground = {40,  44,  42,  46,  41,  45,  43,  47,
                                             100, 104, 102, 106, 101, 105, 103, 107};

TEST(ColourCodes, EveryBackgroundAndForegroundGiveTheirColour) {
  const std::string digits = "0123456789ABCDEF";
  for (std::size_t back = 0; back < 16; ++back) {
    for (std::size_t fore = 0; fore < 16; ++fore) {
      std::string code = std::string("@X") + digits[back] + digits[fore];
      if (code == "@X00" || code == "@XFF") continue;
      EXPECT_EQ(filtered(CodeHandling::ToAnsi, {code}),
                sgr(kForeground[fore], kBackground[back]) + kReset)
          << code;
      EXPECT_EQ(filtered(CodeHandling::Strip, {code}), "") << code;
    }
  }
}

struct FilterCase {
  const char* name;
  std::string input;
  std::string ansi;   // the terminal text with colours
  std::string plain;  // the terminal text with --plain
};

void PrintTo(const FilterCase& filterCase, std::ostream* out) {
  *out << filterCase.name;
}

class Filtering : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filtering, GivesTheTerminalText) {
  EXPECT_EQ(filtered(CodeHandling::ToAnsi, {GetParam().input}), GetParam().ansi);
  EXPECT_EQ(filtered(CodeHandling::Strip, {GetParam().input}), GetParam().plain);
}

TEST_P(Filtering, GivesTheSameTextWhereverTheInputIsCut) {
  std::string_view input = GetParam().input;
  for (std::size_t cut = 0; cut <= input.size(); ++cut) {
    EXPECT_EQ(filtered(CodeHandling::ToAnsi, {input.substr(0, cut), input.substr(cut)}),
              GetParam().ansi)
        << "cut at " << cut;
  }
  ColourCodeFilter byteAtATime(CodeHandling::ToAnsi);
  std::string out;
  for (char byte : input) out += byteAtATime.feed(std::string_view(&byte, 1));
  EXPECT_EQ(out + byteAtATime.endOfFile() + byteAtATime.endOfOutput(), GetParam().ansi);
}

const std::string kYellowOnBlue = sgr(93, 44);
const std::string kLightRed = sgr(91, 40);
const std::string kLightGrey = sgr(37, 40);

INSTANTIATE_TEST_SUITE_P(
    Texts, Filtering,
    ::testing::Values(
        FilterCase{"textWithoutCodesNeedsNoReset", "Netmail\r\n", "Netmail\r\n", "Netmail\r\n"},
        FilterCase{"codeColoursTheTextBehindIt", "@X0EQuillex @X1Bon",
                   sgr(93, 40) + "Quillex " + sgr(96, 44) + "on" + kReset, "Quillex on"},
        FilterCase{"hexDigitsBehindACodeAreText", "@X1E12", kYellowOnBlue + "12" + kReset, "12"},
        FilterCase{"restoreGivesTheColourOfTheSave", "@X1E@X00@X0Ctext@XFFmore",
                   kYellowOnBlue + kLightRed + "text" + kYellowOnBlue + "more" + kReset,
                   "textmore"},
        FilterCase{"saveKeepsTheColourOfItsMoment", "@X1E@X00@X0C@XFF@X0C@XFF",
                   kYellowOnBlue + kLightRed + kYellowOnBlue + kLightRed + kYellowOnBlue + kReset,
                   ""},
        FilterCase{"saveAloneShowsNothing", "@X00text", "text", "text"},
        FilterCase{"restoreWithoutSaveGivesLightGrey", "@XFFtext", kLightGrey + "text" + kReset,
                   "text"},
        FilterCase{"codeCutOffAtTheEnd", "@X1Etext@X0", kYellowOnBlue + "text@X0" + kReset,
                   "text@X0"},
        FilterCase{"atXAtTheEnd", "text@X", "text@X", "text@X"},
        FilterCase{"atSignAtTheEnd", "text@", "text@", "text@"},
        FilterCase{"lowerCaseDigits", "@X0a @Xab @X1e", "@X0a @Xab @X1e", "@X0a @Xab @X1e"},
        FilterCase{"lowerCaseX", "@x0E", "@x0E", "@x0E"},
        FilterCase{"nonHexDigits", "@X0g @Xz1 @XG0 @X 1", "@X0g @Xz1 @XG0 @X 1",
                   "@X0g @Xz1 @XG0 @X 1"},
        FilterCase{"codeRightAfterAFailedOne", "@@X0C@X@X0C@X1@X0C",
                   "@" + kLightRed + "@X" + kLightRed + "@X1" + kLightRed + kReset, "@@X@X1"},
        FilterCase{"pcCharacters", "\xC9\xCD\xBB \xB0\xB1\xB2\xDB \x80\x9E\xE1\xE6\xFF",
                   "╔═╗ ░▒▓█ Ç₧ßµ\u00A0", "╔═╗ ░▒▓█ Ç₧ßµ\u00A0"},
        FilterCase{"pcCharacterEndsAnUnfinishedCode", "@X\xB3@X0\xC4", "@X│@X0─", "@X│@X0─"},
        FilterCase{"controlBytesAsTheyStand", std::string("\x1b\x1a\x00\x7f", 4),
                   std::string("\x1b\x1a\x00\x7f", 4), std::string("\x1b\x1a\x00\x7f", 4)}),
    [](const auto& info) { return info.param.name; });

TEST(ColourCodes, AFileEndingInsideACodeDoesNotCarryItIntoTheNext) {
  ColourCodeFilter filter(CodeHandling::ToAnsi);
  std::string out = filter.feed("@X1");
  out += filter.endOfFile();
  out += filter.feed("E");
  EXPECT_EQ(out, "@X1E");
  EXPECT_EQ(filter.endOfOutput(), "");
}

// Runs of the built command in a directory of their own.
class AtxcatRuns : public ::testing::Test {
 protected:
  AtxcatRuns() {
    std::random_device random;
    directory_ = fs::temp_directory_path() / ("atxcat-test-" + std::to_string(random()));
    fs::create_directory(directory_);
  }
  ~AtxcatRuns() override { fs::remove_all(directory_); }

  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(directory_ / name, std::ios::binary) << bytes;
  }

  std::string readFile(const std::string& name) {
    std::ifstream in(directory_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Runs atxcat with the arguments and the named file (or nothing) on standard input.
  void run(const std::string& arguments, const std::string& input = "/dev/null") {
    std::string command = "cd '" + directory_.string() + "' && '" ATXCAT_BINARY "' " + arguments +
                          " < " + input + " > out 2> err; echo $? > status";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    standardOutput = readFile("out");
    standardError = readFile("err");
    exitStatus = std::stoi(readFile("status"));
  }

  std::string standardOutput;
  std::string standardError;
  int exitStatus = -1;

 private:
  fs::path directory_;
};

std::string repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Seven bytes a piece: read blocks of any power-of-two size cut some code in two.
const std::string kLongBulletin = repeated("@X1Eab\xB0", 3000);
const std::string kLongShown = repeated(sgr(93, 44) + "ab░", 3000) + kReset;

TEST_F(AtxcatRuns, ShowAFileNamedOrOnStandardInput) {
  writeFile("bulletin.bbs", kLongBulletin);

  run("bulletin.bbs");
  EXPECT_EQ(standardOutput, kLongShown);
  EXPECT_EQ(standardError, "");
  EXPECT_EQ(exitStatus, 0);

  run("", "bulletin.bbs");
  EXPECT_EQ(standardOutput, kLongShown);
  EXPECT_EQ(exitStatus, 0);

  run("--plain -", "bulletin.bbs");
  EXPECT_EQ(standardOutput, repeated("ab░", 3000));
  EXPECT_EQ(exitStatus, 0);
}

TEST_F(AtxcatRuns, GoOnPastAFileThatCannotBeReadAndFail) {
  writeFile("first.bbs", "@X0Cone\r\n");
  writeFile("second.bbs", "two\r\n");

  run("first.bbs missing.bbs second.bbs .");
  EXPECT_EQ(standardOutput, sgr(91, 40) + "one\r\ntwo\r\n" + kReset);
  EXPECT_EQ(standardError,
            "atxcat: missing.bbs: cannot open: No such file or directory\n"
            "atxcat: .: cannot read: Is a directory\n");
  EXPECT_EQ(exitStatus, 1);
}

TEST_F(AtxcatRuns, HelpAndUnknownOptions) {
  run("--help");
  EXPECT_TRUE(standardOutput.starts_with("Usage: atxcat [--plain] [FILE]...\n"));
  EXPECT_EQ(exitStatus, 0);

  run("--colour");
  EXPECT_EQ(standardOutput, "");
  EXPECT_TRUE(standardError.starts_with("atxcat: unknown option --colour\nUsage:"));
  EXPECT_EQ(exitStatus, 1);
}

}  // namespace
}  // namespace parmoden::atxcat
