#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "check/config_warnings.h"
#include "failure/run_error.h"
#include "platform/file_probe.h"
#include "platform/file_system.h"
#include "run/bulletin_config.h"

namespace parmoden::check {

struct LogFinding {
  int openError = 0;       // what opening the log meets, 0 when it opens
  int firstReadError = 0;  // what the end test before the first line meets
  bool empty = false;      // no line to translate
};

struct BulletinFinding {
  int openError = 0;
  bool exists = false;
  bool isTheLog = false;  // a run refuses to append to the log it reads
};

// What a run would meet in its opening steps, found without writing or creating anything.
struct CheckReport {
  run::BulletinConfig values;
  std::size_t valuesRead = 0;
  std::optional<failure::RunError> configFailure;
  std::optional<LogFinding> log;  // both absent when the configuration cannot be read
  std::optional<BulletinFinding> bulletin;
  std::vector<Warning> warnings;

  // 0, or the error number a run would report first.
  int exitStatus() const;
};

CheckReport checkConfiguration(platform::FileSystem& files, platform::FileProbe& probe);

void printReport(const CheckReport& report, std::ostream& out);

}  // namespace parmoden::check
