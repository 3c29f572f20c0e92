#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace parmoden::testing {

// A directory of its own for one test, removed with everything in it.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

struct ChildOptions {
  std::filesystem::path directory;
  std::vector<std::string> arguments;
  std::optional<unsigned long long> fileSizeLimit;  // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
  std::optional<uid_t> userId;                      // run as this user and group
};

inline ChildOptions inDirectory(const std::filesystem::path& directory) {
  ChildOptions options;
  options.directory = directory;
  return options;
}

struct ChildOutcome {
  int exitStatus = -1;  // -1 when it did not exit normally
  std::string standardOutput;
  std::string standardError;
  long peakMemoryKib = 0;  // ru_maxrss of the child
};

// Runs a program (by default the built parmoden) in the given directory, without a controlling
// terminal, with standard input from /dev/null.
ChildOutcome runChild(const ChildOptions& options, const std::string& program = PARMODEN_BINARY);

}  // namespace parmoden::testing
