// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "bulletin/bulletin_trim.h"

#include <string>

#include "bulletin/last_mail_runs.h"
#include "failure/os_error_map.h"
#include "io/whole_writes.h"

namespace parmoden::bulletin {
namespace {

KeptParts findInBulletin(platform::FileSystem& files, platform::Handle bulletin,
                         std::size_t runsKept, DroppedRuns dropped) {
  io::FilePieces pieces(files, bulletin);
  return findKeptParts(pieces, runsKept, dropped);
}

void writeDurably(platform::FileSystem& files, io::OpenFileList& openFiles,
                  platform::Handle bulletin, const std::string& name, const KeptParts& kept) {
  io::fillDurably(files, openFiles, files.createLike(name, bulletin), [&](platform::Handle to) {
    io::copyWhole(files, bulletin, 0, kept.headerEnd, to);
    io::copyWhole(files, bulletin, kept.keptFrom, kept.end - kept.keptFrom, to);
  });
}

// A new file that a failure leaves is removed by the next trim.
void replaceBulletin(platform::FileSystem& files, io::OpenFileList& openFiles,
                     platform::Handle bulletin, const std::string& file, const KeptParts& kept) {
  const std::string newName = newBulletinNameOf(file);
  io::replaceByRename(files, newName, file, [&] {
    writeDurably(files, openFiles, bulletin, newName, kept);
    // A journal removed since this directory's last sync, after its put-back, could come back
    // after a power loss beside the new file, a journal of another file that stops every run.
    failure::valueOrRaise(files.syncDirectoryOf(file));
  });
  // The rename itself is left for the system to make durable: lost in a power loss, it leaves the
  // old bulletin, whole, with the run's lines made durable before it, and the next trim does it
  // again. A run under --exactly-once syncs this directory with its journal before it appends.
}

// Another name of the same file would keep the old bulletin and never see a run again; the link
// count is the one the bulletin's opening found.
void refuseBulletinWithOtherLinks(const BulletinWriter& bulletin) {
  if (bulletin.file().linkCount <= 1) return;
  throw failure::RunError(failure::mapOsError(platform::os_error::kAccessDenied), {},
                          failure::RunRule::BulletinHasOtherLinks);
}

}  // namespace

MailRunsKept keepLastMailRuns(platform::FileSystem& files, io::OpenFileList& openFiles,
                              const BulletinWriter& bulletin, std::size_t runsKept,
                              DroppedRuns dropped, const std::function<void()>& beforeReplacing) {
  const std::string file = failure::valueOrRaise(files.pathPastLinks(bulletin.name()));
  // A rotation during the run put another file under the name, one that this run never wrote.
  if (!failure::valueOrRaise(files.pathNamesFile(file, bulletin.file().identity))) {
    return {0, dropped == DroppedRuns::Counted ? std::optional<std::size_t>(0) : std::nullopt};
  }
  io::removeLeftOver(files, newBulletinNameOf(file));
  const KeptParts kept = findInBulletin(files, bulletin.handle(), runsKept, dropped);
  if (kept.dropsAny()) {
    refuseBulletinWithOtherLinks(bulletin);
    beforeReplacing();
    replaceBulletin(files, openFiles, bulletin.handle(), file, kept);
  }
  return {kept.runsKept, kept.runsDropped};
}

}  // namespace parmoden::bulletin
