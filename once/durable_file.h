// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "io/open_file_list.h"
#include "platform/file_system.h"

namespace parmoden::once {

// The whole of a small file the run keeps for itself, or nothing when there is no such file; any
// other refusal is raised. It is opened without waiting and by the rules of shared directories for
// a write (FileSystem::openStateFile); a pipe or a device under the name is refused (54). A file
// past the largest size is read only that far.
std::optional<std::string> readStateFile(platform::FileSystem& files, io::OpenFileList& openFiles,
                                         const std::string& name, std::size_t largestSize);

// Writes a new file under the name and makes its bytes durable, not its name: the caller syncs the
// directory where the name must survive a power loss. A file of that name left by a run that was
// cut off is replaced.
void writeNewFileDurably(platform::FileSystem& files, io::OpenFileList& openFiles,
                         const std::string& name, const std::string& bytes);

// The same, under a new name first, made durable and renamed over the name, so that the name
// holds the old file or the whole new one, never a part; a new name a kill left is replaced.
void replaceFileDurably(platform::FileSystem& files, io::OpenFileList& openFiles,
                        const std::string& name, const std::string& newName,
                        const std::string& bytes);

}  // namespace parmoden::once
