// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bulletin/bulletin_writer.h"
#include "bulletin/last_mail_runs.h"
#include "io/open_file_list.h"
#include "platform/file_system.h"

namespace parmoden::bulletin {

// Beside the bulletin's file, the new bulletin while it is written; one that a kill left behind is
// removed by the next trim and never read.
inline constexpr std::string_view kNewBulletinSuffix = "-new";

// The new bulletin's name beside the bulletin's file (the file past every link of its name).
inline std::string newBulletinNameOf(const std::string& bulletinFile) {
  return bulletinFile + std::string(kNewBulletinSuffix);
}

// How many mail runs the bulletin keeps, and how many it dropped, when those were counted.
struct MailRunsKept {
  std::size_t kept = 0;
  std::optional<std::size_t> dropped;
};

// After a good run, still under the bulletin's lock: the bulletin keeps its header and its last
// mail runs (KeptParts), and only those are read unless the dropped ones are counted. The kept
// bytes are copied to a new file beside the bulletin's own file, with its owner, group and
// permissions, made durable and renamed over it, so that a reader sees the old bulletin or the new
// one, whole; a symbolic link to the bulletin stays as it is, and a bulletin with other hard links,
// which the rename would leave to the old file, is refused (75). A bulletin with no run to drop is
// only read; one whose name leads to another file since the run opened it is left alone. A failure
// leaves the bulletin as the run left it. Once it is known that runs go, before anything is
// written, beforeReplacing may refuse the trim by raising.
MailRunsKept keepLastMailRuns(
    platform::FileSystem& files, io::OpenFileList& openFiles, const BulletinWriter& bulletin,
    std::size_t runsKept, DroppedRuns dropped = DroppedRuns::Found,
    const std::function<void()>& beforeReplacing = [] {});

}  // namespace parmoden::bulletin
