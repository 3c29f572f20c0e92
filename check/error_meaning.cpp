// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "check/error_meaning.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "check/number_text.h"
#include "failure/run_error.h"
#include "io/bounded_text.h"

namespace parmoden::check {
namespace {

// Every number the run can report but the one of a string too long, whose meaning holds the limit:
// its own failures and the translations of system refusals.
constexpr std::array<std::pair<int, std::string_view>, 19> kMeanings = {{
    {7, "out of memory"},
    {14, "out of string space"},
    {27, "printer out of paper"},
    {51, "internal error: the system refused the call, or a record or journal is not whole"},
    {53, "file not found"},
    {54, "a device stands where a file is needed"},
    {57, "device input/output error"},
    {61, "disk full"},
    {62, "input past end of file: PARMODEN.CFG holds fewer than fifteen values"},
    {64, "bad file name: empty, or holding \"*\" or \"?\""},
    {67, "too many files open"},
    {68, "device unavailable"},
    {70, "permission denied: write-protected, or a sharing or lock violation"},
    {71, "drive not ready"},
    {72, "disk-media error"},
    {74, "rename across disks"},
    {75, "path/file access error: access denied, or not a file that can be used"},
    {76, "path not found: the directory does not exist"},
    {241, "memory or environment damaged"},
}};

}  // namespace

std::string errorMeaning(int errorNumber) {
  if (errorNumber == failure::error_number::kStringTooLong)
    return "a value or line longer than " + withThousandsSeparators(io::kMaxStringLength) +
           " bytes";
  auto found = std::find_if(kMeanings.begin(), kMeanings.end(), [errorNumber](const auto& entry) {
    return entry.first == errorNumber;
  });
  return std::string(found == kMeanings.end() ? "unknown error" : found->second);
}

}  // namespace parmoden::check
