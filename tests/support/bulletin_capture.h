// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <vector>

#include "bulletin/bulletin_writer.h"
#include "bulletin/line_translator.h"
#include "config/bulletin_config.h"
#include "io/open_file_list.h"
#include "memory_file_system.h"
#include "run_fixture.h"

namespace parmoden::testing {

// Builds a sample configuration and gives the bytes that a real translator and writer produce from
// log lines, with the bulletin held in memory. The configuration from sampleConfig is the default
// for translated.
inline config::BulletinConfig sampleConfig(
    const std::vector<std::string>& colours = kSampleColours) {
  config::BulletinConfig config;
  config.logPath = "toss.log";
  config.bulletinPath = "bulletin.bbs";
  // Colours start at entry 2 of the field table, so colour 0 goes to entry 2 and colour 1 to entry
  // 3. The list must not have more colours than the table has entries from there on.
  for (std::size_t k = 0; k < colours.size(); ++k)
    config.*config::kConfigFields[k + 2].member = colours[k];
  return config;
}

// The bulletin bytes that translating the given log lines appends to an empty bulletin.
inline std::string translated(const std::vector<std::string>& lines,
                              const config::BulletinConfig& config = sampleConfig()) {
  MemoryFileSystem files;
  io::OpenFileList openFiles(files);
  bulletin::BulletinWriter writer(files, openFiles);
  writer.openAppend("bulletin.bbs");
  bulletin::LineTranslator translator(config, writer);
  for (const std::string& line : lines) translator.translateLine(line);
  return files.files["bulletin.bbs"];
}

}  // namespace parmoden::testing
