// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "bulletin/line_translator.h"

#include <gtest/gtest.h>

#include <vector>

#include "bulletin_capture.h"
#include "io/bounded_text.h"

namespace parmoden::bulletin {
namespace {

using testing::translated;

// Checks the exact bytes the translator writes for log lines of each kind, then how a line is
// classified, what unusual colour values do to a row, and where a text too long to build fails.
// Log lines go in through translated(), which gives back the bulletin text. Expected rows are put
// together from colour codes and counted runs of spaces, so the width of a column can be read off
// as a number. The table of worked examples and the length test share the constants below. Tests
// that need another colour change their own copy of sampleConfig().
std::string spaces(std::size_t count) {
  return std::string(count, ' ');
}

// One log line and the row it must give. The name also becomes part of the test's own name through
// the lambda that closes the instantiation, so it must be unique in the table and a valid
// identifier.
struct TranslationCase {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const TranslationCase& c, std::ostream* os) { *os << c.name; }
  std::string logLine;
  std::string bulletinLine;  // without its CR LF
};

class Translations : public ::testing::TestWithParam<TranslationCase> {};

// Compares the whole output, so a second row or a missing line end fails as surely as a wrong byte
// within the row.
TEST_P(Translations, GiveTheTemplateBytes) {
  EXPECT_EQ(translated({GetParam().logLine}), GetParam().bulletinLine + "\r\n");
}

// The same 75 asterisks follow whatever the log's own separator looks like: "*", "   ***" and
// "***** note" all give this row. Two codes of 4 bytes and 75 asterisks make 83 bytes.
const std::string kSeparator = "@X07@X01" + std::string(75, '*');
// The name field is 42 wide, so "Netmail" with its 7 bytes is followed by 35 spaces. Empty number
// columns still get their colour codes, and the first two of them keep their width of 10.
const std::string kNetmailRow = "@X0F" + spaces(4) + "@X0DNetmail" + spaces(35) + "@X08" +
                                spaces(10) + "@X0A" + spaces(10) + "@X0C";
// Each heading fills the width of the column under it: 10 + 32 = 42 for the name, then 8 + 2 = 10
// for each of the next two. The last is not padded.
const std::string kHeading = "@X0F" + spaces(4) + "@X06Conference" + spaces(32) + "@X07Imported" +
                             spaces(2) + "@X09Exported" + spaces(2) + "@X0BDupes";
const std::string kStartLog = "Quillex Started at 21:05:33 on 03-14-96";
// Two spaces show between the time and "on", one on each side of the colour code. The end line in
// the table has one there, so the two rows cannot share a text.
const std::string kStartBulletin =
    "@X02Quillex @X03Started at @X0421:05:33 @X03 on @X0403-14-96@X03.";
// Places each field at its fixed column: the name at 0, the numbers at 42, 52 and 62, each 8 wide.
// What follows column 70 must not reach the bulletin.
const std::string kFullRowLog =
    std::string(40, 'N') + "  " + "11111111" + "  " + "22222222" + "  " + "33333333" + "  trailing";
const std::string kFullRow = "@X0F" + spaces(4) + "@X0D" + std::string(40, 'N') + spaces(2) +
                             "@X0811111111" + spaces(2) + "@X0A22222222" + spaces(2) +
                             "@X0C33333333";

// The key is 11 bytes long and case-sensitive: "Quillex Stalled" matches "Quillex Sta" and becomes
// a start line, while "Conference" is one byte short of "Conference " and stays a row. Time and
// date are cut out by position, so a line that ends early gives a short or empty field instead of
// an error.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, Translations,
    ::testing::Values(
        TranslationCase{"separatorIndented", "   ***", kSeparator},
        TranslationCase{"separatorWithNote", "***** note", kSeparator},
        TranslationCase{"separatorAlone", "*", kSeparator},
        TranslationCase{"startLine", kStartLog, kStartBulletin},
        TranslationCase{"startLineIndented", "  " + kStartLog, kStartBulletin},
        TranslationCase{"stalledIsAStartLine", "Quillex Stalled",
                        "@X02Quillex @X03Started at @X04 @X03 on @X04@X03."},
        TranslationCase{"endLine", "Quillex Ended at 21:19:02 on 03-14-96",
                        "@X02Quillex @X03Ended at @X0421:19:02 @X03on @X0403-14-96@X03."},
        TranslationCase{"startKeyOnly", "Quillex Sta",
                        "@X02Quillex @X03Started at @X04 @X03 on @X04@X03."},
        TranslationCase{"startLineEndsInsideTime", "Quillex Started at 21:0",
                        "@X02Quillex @X03Started at @X0421:0 @X03 on @X04@X03."},
        TranslationCase{"title", "Toss/Scan Summary:", "@X0F    @X05Toss/Scan Summary:"},
        TranslationCase{"titleKeyOnly", "Toss/Scan S", "@X0F    @X05Toss/Scan Summary:"},
        TranslationCase{"heading", "Conference          Imported  Exported  Dupes", kHeading},
        TranslationCase{"headingForConferenceNamedConference", "Conference Room", kHeading},
        TranslationCase{"netmailRow", "Netmail", kNetmailRow},
        TranslationCase{"fullRow", kFullRowLog, kFullRow},
        TranslationCase{"rowIndented", "   " + kFullRowLog, kFullRow},
        TranslationCase{"conferenceWithoutTrailingSpace", "Conference",
                        "@X0F" + spaces(4) + "@X0DConference" + spaces(32) + "@X08" + spaces(10) +
                            "@X0A" + spaces(10) + "@X0C"},
        TranslationCase{"upperCaseKeyIsARow", "QUILLEX STARTED",
                        "@X0F" + spaces(4) + "@X0DQUILLEX STARTED" + spaces(27) + "@X08" +
                            spaces(10) + "@X0A" + spaces(10) + "@X0C"},
        TranslationCase{"tabIsNotTrimmed", "\tQuillex Started",
                        "@X0F" + spaces(4) + "@X0D\tQuillex Started" + spaces(26) + "@X08" +
                            spaces(10) + "@X0A" + spaces(10) + "@X0C"},
        TranslationCase{"emptyLineIsAnEmptyRow", "",
                        "@X0F" + spaces(4) + "@X0D" + spaces(42) + "@X08" + spaces(10) + "@X0A" +
                            spaces(10) + "@X0C"},
        TranslationCase{"spacesOnlyLineIsAnEmptyRow", "     ",
                        "@X0F" + spaces(4) + "@X0D" + spaces(42) + "@X08" + spaces(10) + "@X0A" +
                            spaces(10) + "@X0C"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The lengths the worked examples give, of what the translator writes, line end included.
TEST(LineTranslator, WorkedExamplesHaveTheirLengths) {
  struct Case {
    std::string logLine;
    // Counted without the CR LF; the comparison adds its 2 bytes.
    std::size_t length;
  };
  for (const Case& c : {Case{"***", 83}, Case{kStartLog, 65},
                        Case{"Conference          Imported  Exported  Dupes", 91},
                        Case{"Netmail", 86}, Case{kFullRowLog, 94}}) {
    EXPECT_EQ(translated({c.logLine}).size(), c.length + 2) << c.logLine;
  }
}

// A leading "*" decides alone; the other kinds need the full key. "Quillex St" has 10 bytes and
// "Quillex sta" differs in case, so both fall through to a summary row, as does the empty line.
TEST(LineTranslator, ClassifiesByFirstByteAndElevenByteKey) {
  struct Case {
    std::string trimmed;
    LineKind kind;
  };
  for (const Case& c :
       {Case{"*", LineKind::Separator}, Case{"Quillex Sta", LineKind::StartLine},
        Case{"Quillex Ended", LineKind::EndLine}, Case{"Toss/Scan Summary", LineKind::SummaryTitle},
        Case{"Conference ", LineKind::SummaryHead}, Case{"Quillex sta", LineKind::SummaryRow},
        Case{"Quillex St", LineKind::SummaryRow}, Case{"Conference", LineKind::SummaryRow},
        Case{"", LineKind::SummaryRow}}) {
    EXPECT_EQ(classifyLine(c.trimmed), c.kind) << c.trimmed;
  }
}

TEST(LineTranslator, LongColourValuePushesTheRowOntoASecondLine) {
  config::BulletinConfig config = testing::sampleConfig();
  config.conferenceColour = "DDDD";
  // The row up to the name takes 4 + 4 + 7 + 40 = 55 bytes, because "@X0DDDD" is 3 longer than a
  // usual code. That is past byte 54, where the first number belongs, so the number goes to a new
  // line behind 54 spaces.
  std::string bulletin = translated({std::string(40, 'N') + "  1"}, config);
  std::string expected = "@X0F" + spaces(4) + "@X0DDDD" + std::string(40, 'N') + "\r\n" +
                         spaces(54) + "@X081" + spaces(9) + "@X0A" + spaces(10) + "@X0C\r\n";
  EXPECT_EQ(bulletin, expected);
}

// An empty value leaves a bare "@X0" in front of the asterisks, and "1F" gives "@X01F". Nothing is
// cut or filled up to one digit.
TEST(LineTranslator, ColourValuesAreWrittenAsRead) {
  config::BulletinConfig config = testing::sampleConfig();
  config.separatorColour = "";
  config.summaryTitleColour = "1F";
  EXPECT_EQ(translated({"*", "Toss/Scan S"}, config),
            "@X07@X0" + std::string(75, '*') + "\r\n@X0F    @X01FToss/Scan Summary:\r\n");
}

// Every text of a bulletin line that a colour value of thousands of bytes can push past 32,750
// bytes fails with 15 at its own write: here a value as long as a configuration value may be.
TEST(LineTranslator, ATextTooLongToBuildFailsWith15AtItsWrite) {
  struct Case {
    // Selects the one colour to lengthen. The others keep their sample values, so the failure can
    // be traced to a single write.
    std::string config::BulletinConfig::*colour;
    std::string logLine;
    failure::ProgramPosition position;
  };
  using config::BulletinConfig;
  // The four row cases use the same log line and differ in the colour alone, so the position tells
  // which column's text could not be built.
  const std::vector<Case> cases = {
      {&BulletinConfig::separatorColour, "*", 754},
      {&BulletinConfig::nameColour, "Quillex Sta", 1066},
      {&BulletinConfig::nameColour, "Quillex End", 1330},
      {&BulletinConfig::summaryTitleColour, "Toss/Scan S", 1401},
      {&BulletinConfig::conferenceHeadColour, "Conference ", 1541},
      {&BulletinConfig::conferenceColour, kFullRowLog, 1715},
      {&BulletinConfig::importedColour, kFullRowLog, 1757},
      {&BulletinConfig::exportedColour, kFullRowLog, 1799},
      {&BulletinConfig::dupesColour, kFullRowLog, 1841},
  };
  for (const Case& c : cases) {
    config::BulletinConfig config = testing::sampleConfig();
    // The member pointer is read from the case first and then applied to this config. The value
    // itself is at the limit, and the "@X0" written before it takes the text over.
    config.*c.colour = std::string(io::kMaxStringLength, '3');
    try {
      translated({c.logLine}, config);
      // Records the failure without leaving the loop, so the remaining colours are still tried.
      ADD_FAILURE() << "no RunError at " << c.position;
    } catch (const failure::RunError& error) {
      EXPECT_EQ(error.errorNumber(), 15) << c.position;
      EXPECT_EQ(error.programPosition(), c.position);
    }
  }
}

}  // namespace
}  // namespace parmoden::bulletin
