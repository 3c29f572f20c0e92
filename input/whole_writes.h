// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace parmoden::input {

// Writes every byte, in as many writes as the system takes; a write that takes none is a full
// disk (61). For the files a run writes whole, not for the bulletin's items, which are one write
// each.
void writeWhole(platform::FileSystem& files, platform::Handle handle, std::string_view bytes);

// Copies count bytes of one file, from the offset on, to the other at its position: by the file
// system's copy, which moves them inside the kernel, and where that is refused or copies nothing,
// by reads and writes in pieces, which report what they meet as every read and write does. A file
// that ends before is nothing left to read (62).
void copyWhole(platform::FileSystem& files, platform::Handle from, std::uint64_t offset,
               std::uint64_t count, platform::Handle to);

// Removes a name that a run cut off may have left; a name that is not there is no failure.
void removeLeftOver(platform::FileSystem& files, const std::string& name);

}  // namespace parmoden::input
