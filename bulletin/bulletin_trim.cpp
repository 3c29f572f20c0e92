// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "bulletin/bulletin_trim.h"

#include <memory>
#include <string>

#include "bulletin/last_mail_runs.h"
#include "failure/os_error_map.h"

namespace parmoden::bulletin {
namespace {

constexpr std::size_t kReadPieceLength = 65536;

void removeLeftOver(platform::FileSystem& files, const std::string& name) {
  platform::OsResult<platform::Done> removed = files.remove(name);
  if (!removed.foundNothing()) failure::valueOrRaise(removed);
}

LastMailRuns readRuns(platform::FileSystem& files, platform::Handle bulletin,
                      std::size_t runsKept) {
  LastMailRuns runs(runsKept);
  failure::valueOrRaise(files.seek(bulletin, 0, platform::SeekOrigin::Start));
  const auto piece = std::make_unique_for_overwrite<char[]>(kReadPieceLength);
  for (;;) {
    std::size_t got = failure::valueOrRaise(files.read(bulletin, piece.get(), kReadPieceLength));
    if (got == 0) break;
    runs.feed(std::string_view(piece.get(), got));
  }
  runs.finish();
  return runs;
}

void writeAll(platform::FileSystem& files, platform::Handle handle, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t written = failure::valueOrRaise(files.write(handle, bytes.data(), bytes.size()));
    if (written == 0) failure::raiseRunError(failure::error_number::kDiskFull);
    bytes.remove_prefix(written);
  }
}

void writeDurably(platform::FileSystem& files, input::OpenFileList& openFiles,
                  platform::Handle bulletin, const std::string& name, const LastMailRuns& runs) {
  platform::OsResult<platform::Handle> created = files.createLike(name, bulletin);
  if (!created.failed) openFiles.add(created.value);
  platform::Handle handle = failure::valueOrRaise(created);
  writeAll(files, handle, runs.header());
  writeAll(files, handle, runs.keptRuns());
  failure::valueOrRaise(files.sync(handle));
  openFiles.close(handle);
}

void replaceBulletin(platform::FileSystem& files, input::OpenFileList& openFiles,
                     platform::Handle bulletin, const std::string& file, const LastMailRuns& runs) {
  const std::string newName = file + std::string(kNewBulletinSuffix);
  try {
    writeDurably(files, openFiles, bulletin, newName, runs);
    failure::valueOrRaise(files.rename(newName, file));
  } catch (...) {
    // The failure is the one to report; a new file that stays is removed by the next trim.
    static_cast<void>(files.remove(newName));
    throw;
  }
  failure::valueOrRaise(files.syncDirectoryOf(file));
}

}  // namespace

std::size_t keepLastMailRuns(platform::FileSystem& files, input::OpenFileList& openFiles,
                             const BulletinWriter& bulletin, std::size_t runsKept) {
  const std::string file = failure::valueOrRaise(files.fileBehind(bulletin.name()));
  // A rotation during the run put another file under the name, one that this run never wrote.
  if (!failure::valueOrRaise(files.pathLeadsTo(file, bulletin.file().identity))) return 0;
  removeLeftOver(files, file + std::string(kNewBulletinSuffix));
  const LastMailRuns runs = readRuns(files, bulletin.handle(), runsKept);
  if (!runs.dropsAny()) return 0;
  replaceBulletin(files, openFiles, bulletin.handle(), file, runs);
  return runs.runsFound() - runsKept;
}

}  // namespace parmoden::bulletin
