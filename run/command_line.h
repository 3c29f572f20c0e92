#pragma once

#include <span>
#include <string>
#include <string_view>

namespace parmoden::run {

enum class Command { Run, Check, Help, Version };

// The first of --check, --help and --version decides; every other argument is ignored, so event
// scripts that pass a node number get the plain run.
Command commandFrom(std::span<const std::string_view> arguments);

std::string helpText();
std::string versionText();

}  // namespace parmoden::run
