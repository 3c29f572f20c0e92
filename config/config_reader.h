// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "config/bulletin_config.h"
#include "io/block_reader.h"
#include "io/open_file_list.h"
#include "platform/file_system.h"

namespace parmoden::config {

inline constexpr const char* kConfigFileName = "PARMODEN.CFG";

// What ended a value, so that a check can tell how the file's lines became values.
enum class ValueEnd {
  LineEnd,          // a CR, with the one LF behind it
  Comma,            // a comma: the rest of the line is the next value
  ClosingQuote,     // a closing quote with nothing but a line end, a comma or blanks behind it
  TextBehindQuote,  // a closing quote with more text behind it, which becomes the next value
  EndOfData,        // the end of the file or a Ctrl-Z
};

struct ConfigValue {
  std::string text;
  ValueEnd end = ValueEnd::LineEnd;
  bool quoted = false;
  std::size_t droppedLineFeeds = 0;  // LF bytes of an unquoted value, which are not kept
  // Where the value begins and where its reading stopped, counting lines as an editor does.
  std::size_t line = 1;
  std::size_t endLine = 1;
};

// Reads the values of the configuration file: separated by CR (with one LF behind it) or comma,
// optionally quoted, leading spaces skipped and nothing validated.
class ConfigReader {
 public:
  ConfigReader(platform::FileReader& files, platform::Handle handle, platform::DeviceKind kind)
      : block_(files, handle, kind) {}

  void start() { block_.fillFirst(); }
  ConfigValue readValue();
  // Whether anything but blanks and line ends is left before the end of the data.
  bool textLeft();

 private:
  ConfigValue readQuotedValue();
  ConfigValue readUnquotedValue();
  void skipAfterClosingQuote(ConfigValue& value);
  void consumeLineFeedAfterCarriageReturn();
  void consume(int byte);

  io::BlockReader block_;
  std::size_t line_ = 1;
  bool afterCarriageReturn_ = false;
};

// Sees each value as soon as it is read, so a caller still has the earlier values when a later
// read fails; and, when asked, whether the file goes on after the last value.
struct ConfigObserver {
  std::function<void(std::size_t fieldIndex, const ConfigValue& value)> valueRead;
  std::function<void(bool textLeft)> restRead;
};

// Opens the configuration file in the current directory, reads its fifteen values and closes it,
// each step at its own program position.
BulletinConfig loadConfig(platform::FileReader& files, io::OpenFileList& openFiles,
                          const ConfigObserver& observer = {});

}  // namespace parmoden::config
