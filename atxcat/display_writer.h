// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

namespace parmoden::atxcat {

// What the text and the colours of a display file become in one kind of output; each call
// appends to the output it is given.
class DisplayWriter {
 public:
  virtual ~DisplayWriter() = default;

  // Text in bulk: the runs of bytes that need no step of their own are copied or looked up at
  // once, and only the others take the byte's own path. Gives what writeByte gives for each byte.
  virtual void writeText(std::string& out, std::string_view text) = 0;
  virtual void writeByte(std::string& out, unsigned char byte) = 0;

  // A PC colour: background in the high four bits, foreground in the low four.
  virtual void writeColour(std::string& out, unsigned char colour) = 0;

  // Nothing a file started may run on into the next one.
  virtual void endFile(std::string& out) = 0;

  virtual void endOutput(std::string& out) = 0;
};

}  // namespace parmoden::atxcat
