// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "check/visible_bytes.h"

namespace parmoden::check {
namespace {

constexpr unsigned char kLastControlByte = 0x1F;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kCaretOffset = 0x40;  // ^@ is 0x00, ^A is 0x01 ... ^? is 0x7F
// A terminal shows the UTF-8 byte-order mark as nothing at all.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kShownByteOrderMark = "<BOM>";

}  // namespace

std::string visibleBytes(std::string_view bytes) {
  std::string visible;
  visible.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes.substr(at).starts_with(kByteOrderMark)) {
      visible += kShownByteOrderMark;
      at += kByteOrderMark.size() - 1;
      continue;
    }
    char byte = bytes[at];
    auto code = static_cast<unsigned char>(byte);
    if (code <= kLastControlByte || code == kDelete) {
      visible += '^';
      visible += static_cast<char>(code ^ kCaretOffset);
    } else {
      visible += byte;
    }
  }
  return visible;
}

std::string quotedVisible(std::string_view bytes) {
  return '"' + visibleBytes(bytes) + '"';
}

}  // namespace parmoden::check
