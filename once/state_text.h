// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace parmoden::once {

// The files a run keeps for itself are short lines of "key value" between a first line that names
// the kind of file and a last line "end", so that a file cut short by a kill is never taken for a
// whole one. Bytes that may be anything are written in hexadecimal.
class StateText {
 public:
  explicit StateText(std::string_view kind);
  void add(std::string_view key, std::string_view value);
  void add(std::string_view key, std::uint64_t number);
  std::string finish() const;

 private:
  std::string text_;
};

using StateFields = std::map<std::string, std::string, std::less<>>;

// The fields of a whole file of the kind, or nothing when it is of another kind or cut short.
std::optional<StateFields> parseStateText(std::string_view text, std::string_view kind);

std::optional<std::uint64_t> numberField(const StateFields& fields, std::string_view key);
std::optional<std::string> bytesField(const StateFields& fields, std::string_view key);

std::string hexOf(std::string_view bytes);
// A fingerprint of bytes, to tell whether a file still holds what it held (FNV-1a, 64 bits).
std::uint64_t fingerprintOf(std::string_view bytes);

}  // namespace parmoden::once
