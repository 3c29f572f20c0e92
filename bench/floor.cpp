// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// The floor of the benchmark: a run that makes exactly the system calls parmoden has to make for
// a log (see that standard input, output and error are open, ignore broken pipes, Ctrl+Break and
// the file-size signal, try the console, look at each name of a path before opening it, read the
// configuration and the log in 128-byte blocks with one seek and one read each, open the
// bulletin, lock it with flock and a record lock, check that its name still leads to it, search
// its end marker one byte at a time, one write per text, per piece of up to 16 spaces and per line
// end, and one switch to writing at the file's end once the old bytes behind the marker are
// written over)
// and does as little as possible in between: no buffer is cleared, nothing is built at start-up,
// line ends are found with memchr, and the check that the bulletin is not the log uses the
// descriptors' details that the device checks fetched anyway. It is linked as parmoden is, so both
// load the same runtime. It writes the same bulletin bytes, so its call pattern can be checked with
// cmp. Unquoted configuration values only; any failure, a bulletin locked by another run among
// them, ends it with status 1.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kBlockSize = 128;
constexpr std::size_t kMaxLineLength = 32750;
constexpr std::size_t kMarkerSearchLength = 256;
constexpr std::size_t kPadPieceLength = 16;
constexpr std::size_t kValueCount = 15;
constexpr int kNoByte = -1;
constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;
constexpr int kTab = 0x09;
constexpr int kSpace = 0x20;
constexpr int kComma = 0x2C;
constexpr int kEndOfText = 0x1A;
constexpr int kOpenFlags = O_NOCTTY | O_CLOEXEC;

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_;
};

struct stat detailsOf(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) fail("fstat");
  return info;
}

bool isSameFile(const struct stat& first, const struct stat& second) {
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// What another user may have left in a shared directory is looked at before the open: each name
// of the path, and the directory of a file that is missing, not this user's or hard-linked. The
// floor follows no link and judges nothing; the benchmark's paths hold none.
void lookBeforeOpening(const std::string& path) {
  struct stat entry;
  int found = -1;
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    found = ::lstat(path.substr(0, end).c_str(), &entry);
    if (end == std::string::npos) break;
  }
  if (found == 0 && entry.st_uid == ::geteuid() && entry.st_nlink == 1) return;
  std::size_t slash = path.rfind('/');
  std::string directory =
      slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
  ::stat(directory.c_str(), &entry);
}

int openExisting(const std::string& path, int access) {
  lookBeforeOpening(path);
  int fd = ::open(path.c_str(), access | kOpenFlags);
  if (fd < 0) fail(path.c_str());
  return fd;
}

// One seek to the block's offset and one read per block, and a single byte of look-ahead.
class BlockReader {
 public:
  explicit BlockReader(int fd) : fd_(fd) { readBlockAt(0); }

  int peek() {
    if (next_ < count_) return static_cast<unsigned char>(block_[next_]);
    readBlockAt(position_ + static_cast<off_t>(next_));  // next_ lies within the block
    return count_ == 0 ? kNoByte : static_cast<unsigned char>(block_[0]);
  }
  void consume() { ++next_; }
  bool atEnd() {
    int next = peek();
    return next == kNoByte || next == kEndOfText;
  }

  // The bytes of the line, without its line end; valid until the next call.
  std::string_view readLine() {
    std::size_t length = 0;
    for (;;) {
      if (atEnd()) return {line_.data(), length};
      std::string_view rest(block_.data() + next_, count_ - next_);
      std::size_t stop = lineEndIn(rest);
      if (length + stop > kMaxLineLength) fail("line too long");
      std::memcpy(line_.data() + length, rest.data(), stop);
      length += stop;
      next_ += stop;
      if (stop < rest.size() && rest[stop] == kCarriageReturn) {
        consume();
        if (peek() == kLineFeed) consume();
        return {line_.data(), length};
      }
    }
  }

 private:
  static std::size_t lineEndIn(std::string_view bytes) {
    std::size_t stop = offsetOf(bytes, kCarriageReturn);
    return offsetOf(bytes.substr(0, stop), kEndOfText);
  }

  static std::size_t offsetOf(std::string_view bytes, int byte) {
    const void* found = std::memchr(bytes.data(), byte, bytes.size());
    if (found == nullptr) return bytes.size();
    return static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
  }

  void readBlockAt(off_t offset) {
    position_ = offset;
    next_ = 0;
    count_ = 0;
    if (::lseek(fd_, offset, SEEK_SET) < 0) fail("lseek");
    ssize_t got = ::read(fd_, block_.data(), kBlockSize);
    if (got < 0) fail("read");
    count_ = static_cast<std::size_t>(got);
  }

  int fd_;
  off_t position_ = 0;
  std::size_t next_ = 0;
  std::size_t count_ = 0;
  // Only the bytes read or copied into these are ever looked at.
  std::array<char, kBlockSize> block_;
  std::array<char, kMaxLineLength> line_;
};

struct Config {
  std::array<std::string, kValueCount> values;
  const std::string& operator[](std::size_t k) const { return values[k]; }
};

namespace value {
constexpr std::size_t kLogPath = 0;
constexpr std::size_t kBulletinPath = 1;
constexpr std::size_t kSeparator = 2;
constexpr std::size_t kName = 3;
constexpr std::size_t kText = 4;
constexpr std::size_t kTime = 5;
constexpr std::size_t kTitle = 6;
constexpr std::size_t kConferenceHead = 7;
constexpr std::size_t kImportedHead = 8;
constexpr std::size_t kImported = 9;
constexpr std::size_t kExportedHead = 10;
constexpr std::size_t kExported = 11;
constexpr std::size_t kDupesHead = 12;
constexpr std::size_t kDupes = 13;
constexpr std::size_t kConference = 14;
}  // namespace value

std::string readUnquotedValue(BlockReader& block) {
  while (block.peek() == kSpace) block.consume();
  if (block.atEnd()) fail("too few configuration values");
  std::string value;
  for (int next = block.peek(); next != kNoByte && next != kEndOfText; next = block.peek()) {
    block.consume();
    if (next == kComma) break;
    if (next == kCarriageReturn) {
      if (block.peek() == kLineFeed) block.consume();
      break;
    }
    if (next != kLineFeed && next != kTab) value.push_back(static_cast<char>(next));
  }
  return value;
}

Config loadConfig() {
  Descriptor file(openExisting("PARMODEN.CFG", O_RDONLY));
  detailsOf(file.fd());
  BlockReader block(file.fd());
  Config config;
  for (std::string& value : config.values) value = readUnquotedValue(block);
  return config;
}

struct AppendStart {
  std::size_t position;
  std::size_t oldSize;
};

AppendStart findAppendStart(int fd) {
  off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) fail("lseek");
  auto position = static_cast<std::size_t>(size) < kMarkerSearchLength
                      ? 0
                      : static_cast<std::size_t>(size) - kMarkerSearchLength;
  if (::lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0) fail("lseek");
  for (;;) {
    char byte = 0;
    ssize_t got = ::read(fd, &byte, 1);
    if (got < 0) fail("read");
    if (got == 0 || byte == kEndOfText) return {position, static_cast<std::size_t>(size)};
    ++position;
  }
}

void appendAtEnd(int fd) {
  if (::fcntl(fd, F_SETFL, O_APPEND) != 0) fail("fcntl");
}

struct OpenBulletin {
  int fd;
  std::size_t oldBytesLeft;  // behind the append start, to be written over before appending
};

OpenBulletin openAppend(const std::string& path, const struct stat& logDetails) {
  lookBeforeOpening(path);
  int fd = ::open(path.c_str(), O_RDWR | kOpenFlags);
  if (fd < 0) fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
  if (fd < 0) fail(path.c_str());
  struct stat bulletin = detailsOf(fd);
  if (S_ISCHR(bulletin.st_mode)) fail("bulletin is a device");
  // Runs side by side take turns on the bulletin; the benchmark never holds it, so no wait.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) fail("bulletin is locked");
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) fail("bulletin is locked");
  struct stat named;
  if (::stat(path.c_str(), &named) != 0 || !isSameFile(named, bulletin)) fail("bulletin moved");
  if (isSameFile(bulletin, logDetails)) fail("bulletin is the log");
  AppendStart start = findAppendStart(fd);
  if (::lseek(fd, static_cast<off_t>(start.position), SEEK_SET) < 0) fail("lseek");
  std::size_t oldBytesLeft = start.oldSize - start.position;
  if (oldBytesLeft == 0) appendAtEnd(fd);
  return {fd, oldBytesLeft};
}

// Each item is one write, as parmoden's; the joined texts are built in a fixed buffer.
class Bulletin {
 public:
  explicit Bulletin(const OpenBulletin& file) : fd_(file.fd), oldBytesLeft_(file.oldBytesLeft) {}

  Bulletin& add(std::string_view piece) {
    if (length_ + piece.size() > text_.size()) fail("bulletin text too long");
    std::memcpy(text_.data() + length_, piece.data(), piece.size());
    length_ += piece.size();
    return *this;
  }
  void writeText() {
    if (length_ > 0) writeBytes(text_.data(), length_);
    length_ = 0;
  }
  void padToColumn(std::size_t n) {
    std::size_t target = n - 1;
    if (target < column_) endLine();
    while (column_ < target)
      writeBytes(kSpaces.data(), std::min(kPadPieceLength, target - column_));
  }
  void endLine() {
    writeBytes("\r\n", 2);
    column_ = 0;
  }

 private:
  static constexpr std::string_view kSpaces{"                "};

  void writeBytes(const char* bytes, std::size_t count) {
    if (::write(fd_, bytes, count) != static_cast<ssize_t>(count)) fail("write");
    column_ += count;
    if (oldBytesLeft_ != 0) [[unlikely]]
      wroteOverOldBytes(count);
  }

  [[gnu::cold]] void wroteOverOldBytes(std::size_t count) {
    oldBytesLeft_ -= std::min(oldBytesLeft_, count);
    if (oldBytesLeft_ == 0) appendAtEnd(fd_);
  }

  int fd_;
  std::size_t oldBytesLeft_;
  std::size_t column_ = 0;
  std::size_t length_ = 0;
  std::array<char, kMaxLineLength> text_;
};

std::string_view cut(std::string_view line, std::size_t startColumn, std::size_t length) {
  if (startColumn > line.size()) return {};
  return line.substr(startColumn - 1, length);
}

constexpr std::string_view kStars =
    "***************************************************************************";
static_assert(kStars.size() == 75);

void translateLine(std::string_view line, const Config& c, Bulletin& out) {
  std::size_t first = line.find_first_not_of(' ');
  line = first == std::string_view::npos ? std::string_view() : line.substr(first);
  std::string_view key = line.substr(0, 11);
  if (!line.empty() && line.front() == '*') {
    out.add("@X07@X0").add(c[value::kSeparator]).add(kStars).writeText();
  } else if (key == "Quillex Sta") {
    out.add("@X0").add(c[value::kName]).add("Quillex @X0").add(c[value::kText]);
    out.add("Started at @X0").add(c[value::kTime]).add(cut(line, 20, 8)).add(" @X0");
    out.add(c[value::kText]).add(" on ").add("@X0").add(c[value::kTime]).add(cut(line, 32, 8));
    out.add("@X0").add(c[value::kText]).add(".").writeText();
  } else if (key == "Quillex End") {
    out.add("@X0").add(c[value::kName]).add("Quillex @X0").add(c[value::kText]);
    out.add("Ended at @X0").add(c[value::kTime]).add(cut(line, 18, 8)).add(" @X0");
    out.add(c[value::kText]).add("on @X0").add(c[value::kTime]).add(cut(line, 30, 8));
    out.add("@X0").add(c[value::kText]).add(".").writeText();
  } else if (key == "Toss/Scan S") {
    out.add("@X0F    @X0").add(c[value::kTitle]).add("Toss/Scan Summary:").writeText();
  } else if (key == "Conference ") {
    out.add("@X0F    @X0").add(c[value::kConferenceHead]);
    out.add("Conference                                @X0").add(c[value::kImportedHead]);
    out.add("Imported  @X0").add(c[value::kExportedHead]).add("Exported  @X0");
    out.add(c[value::kDupesHead]).add("Dupes").writeText();
  } else {
    out.add("@X0F").writeText();
    out.padToColumn(9);
    out.add("@X0").add(c[value::kConference]).add(cut(line, 1, 40)).writeText();
    out.padToColumn(55);
    out.add("@X0").add(c[value::kImported]).add(cut(line, 43, 8)).writeText();
    out.padToColumn(69);
    out.add("@X0").add(c[value::kExported]).add(cut(line, 53, 8)).writeText();
    out.padToColumn(83);
    out.add("@X0").add(c[value::kDupes]).add(cut(line, 63, 8)).writeText();
  }
  out.endLine();
}

}  // namespace

int main() {
  // A file opened on a closed standard descriptor would get what is written there: one poll for
  // the three, and /dev/null on each closed one.
  std::array<pollfd, 3> standard{
      {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}}};
  if (::poll(standard.data(), standard.size(), 0) < 0) fail("poll");
  for (const pollfd& entry : standard) {
    if ((entry.revents & POLLNVAL) == 0) continue;
    int mode = entry.fd == STDIN_FILENO ? O_WRONLY : O_RDONLY;
    if (::open("/dev/null", mode | O_NOCTTY) != entry.fd) fail("/dev/null");
  }
  // A report into a closed pipe must still end the run with its number.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGINT, SIG_IGN);
  // A file-size limit must fail a write, which a run reports, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  // No screen is cleared without a controlling terminal, but the attempt is part of the run.
  Descriptor console(::open("/dev/tty", O_WRONLY | kOpenFlags));
  if (console.isOpen()) {
    constexpr std::string_view kClear = "\x1b[0;37;40m\x1b[2J\x1b[H";
    if (::write(console.fd(), kClear.data(), kClear.size()) < 0) fail("console");
  }
  const Config config = loadConfig();
  Descriptor log(openExisting(config[value::kLogPath], O_RDONLY));
  struct stat logDetails = detailsOf(log.fd());
  if (S_ISCHR(logDetails.st_mode)) fail("log is a device");
  BlockReader reader(log.fd());
  OpenBulletin opened = openAppend(config[value::kBulletinPath], logDetails);
  Descriptor bulletinFile(opened.fd);
  Bulletin bulletin(opened);
  while (!reader.atEnd()) translateLine(reader.readLine(), config, bulletin);
  return 0;
}
