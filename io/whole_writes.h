// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "io/open_file_list.h"
#include "platform/file_system.h"

namespace parmoden::io {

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

// Removes a name the run made, without a word when it fails: what is left is looked at again by
// the next run.
void removeQuietly(platform::FileSystem& files, const std::string& name);

// Lists the file a creation handed out (or raises its refusal), fills it and makes its bytes
// durable, not its name, then closes it.
void fillDurably(platform::FileSystem& files, OpenFileList& openFiles,
                 const platform::OsResult<platform::Handle>& created,
                 const std::function<void(platform::Handle)>& fill);

// Puts a new file in the name's place: writeNew writes it under the new name, which is then renamed
// over the name, so that the name holds the old file or the whole new one, never a part. When
// either fails, the new name is removed quietly and the failure goes on, the one to report.
void replaceByRename(platform::FileSystem& files, const std::string& newName,
                     const std::string& name, const std::function<void()>& writeNew);

}  // namespace parmoden::io
