// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "once/log_record.h"

#include "once/state_text.h"

namespace parmoden::once {
namespace {

constexpr std::string_view kKind = "parmoden log record 1";

}  // namespace

std::string formatRecord(const LogRecord& record) {
  StateText text(kKind);
  text.add("device", record.log.device);
  text.add("inode", record.log.inode);
  text.add("offset", record.offset);
  text.add("head-length", record.headLength);
  text.add("head-fingerprint", record.headFingerprint);
  text.add("tail-length", record.tailLength);
  text.add("tail-fingerprint", record.tailFingerprint);
  text.add("run", record.run);
  return text.finish();
}

std::optional<LogRecord> parseRecord(std::string_view text) {
  std::optional<StateFields> fields = parseStateText(text, kKind);
  if (!fields) return std::nullopt;
  auto device = numberField(*fields, "device");
  auto inode = numberField(*fields, "inode");
  auto offset = numberField(*fields, "offset");
  auto headLength = numberField(*fields, "head-length");
  auto headFingerprint = numberField(*fields, "head-fingerprint");
  auto tailLength = numberField(*fields, "tail-length");
  auto tailFingerprint = numberField(*fields, "tail-fingerprint");
  auto run = numberField(*fields, "run");
  if (!device || !inode || !offset || !headLength || !headFingerprint || !tailLength ||
      !tailFingerprint || !run || *tailLength > *offset || *headLength > *offset)
    return std::nullopt;
  return LogRecord{{*device, *inode}, *offset,          *headLength, *headFingerprint,
                   *tailLength,       *tailFingerprint, *run};
}

}  // namespace parmoden::once
