// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace parmoden::input {

// Writes every byte, in as many writes as the system takes; a write that takes none is a full
// disk (61). For the files a run writes whole, not for the bulletin's items, which are one write
// each.
void writeWhole(platform::FileSystem& files, platform::Handle handle, std::string_view bytes);

// Removes a name that a run cut off may have left; a name that is not there is no failure.
void removeLeftOver(platform::FileSystem& files, const std::string& name);

}  // namespace parmoden::input
