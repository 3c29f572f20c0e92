#pragma once

#include <string>
#include <string_view>

namespace parmoden::atxcat {

enum class CodeHandling { ToAnsi, Strip };

// Turns display-file text into terminal text, a piece at a time: a valid "@X" colour code becomes
// an ANSI colour sequence (or nothing), every other byte shows as the PC code page character.
// A code may be split across pieces.
class ColourCodeFilter {
 public:
  explicit ColourCodeFilter(CodeHandling handling) : handling_(handling) {}

  // The terminal text for the bytes, holding back the start of a code the piece cuts off.
  std::string feed(std::string_view bytes);

  // The held-back bytes, shown as they stand since the file ended inside the code.
  std::string endOfFile();

  // The sequence that gives the terminal back its own colours, empty when none was changed.
  std::string endOfOutput() const;

 private:
  void takeByte(std::string& out, unsigned char byte);
  void releaseHeldBytes(std::string& out);
  void applyCode(std::string& out, unsigned char colour);
  void showColour(std::string& out, unsigned char colour);

  CodeHandling handling_;
  std::string held_;  // "@", "@X" or "@X" and one digit
  unsigned char currentColour_ = kLightGreyOnBlack;
  unsigned char savedColour_ = kLightGreyOnBlack;
  bool colourShown_ = false;

  static constexpr unsigned char kLightGreyOnBlack = 0x07;
};

}  // namespace parmoden::atxcat
