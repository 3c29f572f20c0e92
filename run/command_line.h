// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace parmoden::run {

enum class Command { Run, Check, Help, Version, Usage };

// The first of --check, --help and --version decides. Any other argument that begins with "-" is
// a mistake that gets the usage line, so a mistyped option never runs the job; "--" ends the
// options. Arguments without a "-" are ignored, so event scripts that pass a node number get the
// plain run.
Command commandFrom(std::span<const std::string_view> arguments);

// Whether --exactly-once stands among the options, with any of the commands.
bool exactlyOnceFrom(std::span<const std::string_view> arguments);

// Whether --verbose stands among the options; only a run heeds it.
bool verboseFrom(std::span<const std::string_view> arguments);

// The first option that is none of the program's, as it was typed, or nothing.
std::optional<std::string_view> refusedOptionFrom(std::span<const std::string_view> arguments);
// The N of --keep-runs N (or --keep-runs=N), the last one given; commandFrom gives the usage when
// an N is not a whole number from 1 up.
std::optional<std::size_t> keepRunsFrom(std::span<const std::string_view> arguments);

std::string helpText();
std::string versionText();
std::string usageText();
// For standard error: which option was refused, the usage line and where to read more; a count of
// runs too large to hold is named with the largest one taken.
std::string refusalText(std::string_view refusedOption, std::string_view count = {});
// The same for the first option of the arguments that is refused.
std::string refusalText(std::span<const std::string_view> arguments);

// Exit status after an unknown option, apart from every error number a run reports.
inline constexpr int kUsageExitStatus = 2;

}  // namespace parmoden::run
