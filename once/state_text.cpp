// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "once/state_text.h"

#include <charconv>

namespace parmoden::once {
namespace {

constexpr std::string_view kEnd = "end";
constexpr std::string_view kHexDigits = "0123456789abcdef";

int digitValue(char digit) {
  std::size_t at = kHexDigits.find(digit);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

StateText::StateText(std::string_view kind) : text_(kind) {
  text_ += '\n';
}

void StateText::add(std::string_view key, std::string_view value) {
  text_.append(key).append(" ").append(value).append("\n");
}

void StateText::add(std::string_view key, std::uint64_t number) {
  add(key, std::to_string(number));
}

std::string StateText::finish() const {
  return text_ + std::string(kEnd) + "\n";
}

std::optional<StateFields> parseStateText(std::string_view text, std::string_view kind) {
  StateFields fields;
  bool first = true;
  while (!text.empty()) {
    std::size_t lineEnd = text.find('\n');
    if (lineEnd == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, lineEnd);
    text.remove_prefix(lineEnd + 1);
    if (first) {
      if (line != kind) return std::nullopt;
      first = false;
      continue;
    }
    if (line == kEnd) return text.empty() ? std::optional(fields) : std::nullopt;
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    fields.emplace(std::string(line.substr(0, space)), std::string(line.substr(space + 1)));
  }
  return std::nullopt;
}

std::optional<std::uint64_t> numberField(const StateFields& fields, std::string_view key) {
  auto found = fields.find(key);
  if (found == fields.end()) return std::nullopt;
  const std::string& digits = found->second;
  std::uint64_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

std::optional<std::string> bytesField(const StateFields& fields, std::string_view key) {
  auto found = fields.find(key);
  if (found == fields.end() || found->second.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < found->second.size(); i += 2) {
    int high = digitValue(found->second[i]);
    int low = digitValue(found->second[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

std::string hexOf(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char byte : bytes) {
    auto value = static_cast<unsigned char>(byte);
    hex.push_back(kHexDigits[value >> 4]);
    hex.push_back(kHexDigits[value & 0xF]);
  }
  return hex;
}

std::uint64_t fingerprintOf(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace parmoden::once
