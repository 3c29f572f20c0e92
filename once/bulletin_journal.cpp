// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "once/bulletin_journal.h"

#include "once/state_text.h"

namespace parmoden::once {
namespace {

constexpr std::string_view kKind = "parmoden bulletin journal 1";

}  // namespace

std::string formatJournal(const BulletinJournal& journal) {
  StateText text(kKind);
  text.add("device", journal.bulletin.device);
  text.add("inode", journal.bulletin.inode);
  text.add("old-size", journal.oldSize);
  text.add("append-start", journal.appendStart);
  text.add("old-bytes", hexOf(journal.oldBytes));
  text.add("record", hexOf(journal.recordPath));
  text.add("run", journal.run);
  return text.finish();
}

std::optional<BulletinJournal> parseJournal(std::string_view text) {
  std::optional<StateFields> fields = parseStateText(text, kKind);
  if (!fields) return std::nullopt;
  auto device = numberField(*fields, "device");
  auto inode = numberField(*fields, "inode");
  auto oldSize = numberField(*fields, "old-size");
  auto appendStart = numberField(*fields, "append-start");
  auto oldBytes = bytesField(*fields, "old-bytes");
  auto recordPath = bytesField(*fields, "record");
  auto run = numberField(*fields, "run");
  if (!device || !inode || !oldSize || !appendStart || !oldBytes || !recordPath || !run ||
      *appendStart > *oldSize || *oldSize - *appendStart != oldBytes->size())
    return std::nullopt;
  return BulletinJournal{{*device, *inode}, *oldSize, *appendStart, *oldBytes, *recordPath, *run};
}

}  // namespace parmoden::once
