// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// The floor of the benchmark in plain C: the calls of floor.cpp in the same order, with the C
// library alone behind them, so that a run loads nothing but libc and pays no C++ runtime's
// start-up. What is left between its run and parmoden's is what the calls every run needs to do
// its job allow (floor.cpp names them), and the difference to floor.cpp is the start-up of the
// runtime. No heap: every buffer is fixed, so not even malloc's first brk is made. It writes the
// same bulletin bytes, so cmp checks it. Unquoted configuration values only; any failure ends it
// with status 1.

#define _GNU_SOURCE

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
  kBlockSize = 128,
  kMaxLineLength = 32750,
  kMarkerSearchLength = 256,
  kPadPieceLength = 16,
  kValueCount = 15,
  kMaxValueLength = 4096,
  kMaxPathLength = 4096,
  kNoByte = -1,
  kCarriageReturn = 0x0D,
  kLineFeed = 0x0A,
  kTab = 0x09,
  kSpace = 0x20,
  kComma = 0x2C,
  kEndOfText = 0x1A,
  kOpenFlags = O_NOCTTY | O_CLOEXEC,
};

// The configuration's values in the order of the file.
enum {
  kLogPath,
  kBulletinPath,
  kSeparator,
  kName,
  kText,
  kTime,
  kTitle,
  kConferenceHead,
  kImportedHead,
  kImported,
  kExportedHead,
  kExported,
  kDupesHead,
  kDupes,
  kConference,
};

struct text {
  const char* bytes;
  size_t length;
};

static _Noreturn void fail(const char* what) {
  perror(what);
  exit(1);
}

static struct stat detailsOf(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) fail("fstat");
  return info;
}

static int isSameFile(const struct stat* first, const struct stat* second) {
  return first->st_dev == second->st_dev && first->st_ino == second->st_ino;
}

// As floor.cpp: each name of the path looked at, and the directory where the last one is missing,
// not this user's or hard-linked.
static void lookBeforeOpening(const char* path) {
  size_t length = strlen(path);
  if (length >= kMaxPathLength) fail("path too long");
  char name[kMaxPathLength];
  struct stat entry;
  int found = -1;
  for (const char* end = length > 1 ? strchr(path + 1, '/') : NULL;; end = strchr(end + 1, '/')) {
    size_t prefix = end == NULL ? length : (size_t)(end - path);
    memcpy(name, path, prefix);
    name[prefix] = '\0';
    found = lstat(name, &entry);
    if (end == NULL) break;
  }
  if (found == 0 && entry.st_uid == geteuid() && entry.st_nlink == 1) return;
  const char* slash = strrchr(path, '/');
  if (slash == NULL) {
    stat(".", &entry);
    return;
  }
  size_t directory = slash == path ? 1 : (size_t)(slash - path);
  memcpy(name, path, directory);
  name[directory] = '\0';
  stat(name, &entry);
}

static int openExisting(const char* path, int access) {
  lookBeforeOpening(path);
  int fd = open(path, access | kOpenFlags);
  if (fd < 0) fail(path);
  return fd;
}

// One seek to the block's offset and one read per block, and a single byte of look-ahead.
struct blockReader {
  int fd;
  off_t position;
  size_t next;
  size_t count;
  char block[kBlockSize];
  char line[kMaxLineLength];
};

static inline void readBlockAt(struct blockReader* reader, off_t offset) {
  reader->position = offset;
  reader->next = 0;
  reader->count = 0;
  if (lseek(reader->fd, offset, SEEK_SET) < 0) fail("lseek");
  ssize_t got = read(reader->fd, reader->block, kBlockSize);
  if (got < 0) fail("read");
  reader->count = (size_t)got;
}

static inline int peek(struct blockReader* reader) {
  if (reader->next < reader->count) return (unsigned char)reader->block[reader->next];
  readBlockAt(reader, reader->position + (off_t)reader->next);
  return reader->count == 0 ? kNoByte : (unsigned char)reader->block[0];
}

static inline int atEnd(struct blockReader* reader) {
  int next = peek(reader);
  return next == kNoByte || next == kEndOfText;
}

static inline size_t offsetOf(const char* bytes, size_t length, int byte) {
  const char* found = memchr(bytes, byte, length);
  return found == NULL ? length : (size_t)(found - bytes);
}

// The bytes of the line, without its line end; valid until the next call.
static struct text readLine(struct blockReader* reader) {
  size_t length = 0;
  for (;;) {
    if (atEnd(reader)) return (struct text){reader->line, length};
    const char* rest = reader->block + reader->next;
    size_t restLength = reader->count - reader->next;
    size_t stop = offsetOf(rest, offsetOf(rest, restLength, kCarriageReturn), kEndOfText);
    if (length + stop > kMaxLineLength) fail("line too long");
    memcpy(reader->line + length, rest, stop);
    length += stop;
    reader->next += stop;
    if (stop < restLength && rest[stop] == kCarriageReturn) {
      ++reader->next;
      if (peek(reader) == kLineFeed) ++reader->next;
      return (struct text){reader->line, length};
    }
  }
}

struct config {
  char values[kValueCount][kMaxValueLength];
  size_t lengths[kValueCount];
};

static void readUnquotedValue(struct blockReader* reader, char* value, size_t* length) {
  while (peek(reader) == kSpace) ++reader->next;
  if (atEnd(reader)) fail("too few configuration values");
  *length = 0;
  for (int next = peek(reader); next != kNoByte && next != kEndOfText; next = peek(reader)) {
    ++reader->next;
    if (next == kComma) break;
    if (next == kCarriageReturn) {
      if (peek(reader) == kLineFeed) ++reader->next;
      break;
    }
    if (next == kLineFeed || next == kTab) continue;
    if (*length + 1 >= kMaxValueLength) fail("configuration value too long");
    value[(*length)++] = (char)next;
  }
  value[*length] = '\0';
}

static void loadConfig(struct config* config, struct blockReader* reader) {
  reader->fd = openExisting("PARMODEN.CFG", O_RDONLY);
  detailsOf(reader->fd);
  readBlockAt(reader, 0);
  for (int k = 0; k < kValueCount; ++k)
    readUnquotedValue(reader, config->values[k], &config->lengths[k]);
  close(reader->fd);
}

static void appendAtEnd(int fd) {
  if (fcntl(fd, F_SETFL, O_APPEND) != 0) fail("fcntl");
}

// Each item is one write, as parmoden's; the joined texts are built in a fixed buffer.
struct bulletin {
  int fd;
  size_t oldBytesLeft;  // behind the append start, to be written over before appending
  size_t column;
  size_t length;
  char text[kMaxLineLength];
};

static void openAppend(struct bulletin* out, const char* path, const struct stat* logDetails) {
  lookBeforeOpening(path);
  int fd = open(path, O_RDWR | kOpenFlags);
  if (fd < 0) fd = open(path, O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
  if (fd < 0) fail(path);
  struct stat bulletin = detailsOf(fd);
  if (S_ISCHR(bulletin.st_mode)) fail("bulletin is a device");
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) fail("bulletin is locked");
  struct flock whole = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  if (fcntl(fd, F_OFD_SETLK, &whole) != 0) fail("bulletin is locked");
  struct stat named;
  if (stat(path, &named) != 0 || !isSameFile(&named, &bulletin)) fail("bulletin moved");
  if (isSameFile(&bulletin, logDetails)) fail("bulletin is the log");
  off_t size = lseek(fd, 0, SEEK_END);
  if (size < 0) fail("lseek");
  off_t position = size < kMarkerSearchLength ? 0 : size - kMarkerSearchLength;
  if (lseek(fd, position, SEEK_SET) < 0) fail("lseek");
  for (;;) {
    char byte = 0;
    ssize_t got = read(fd, &byte, 1);
    if (got < 0) fail("read");
    if (got == 0 || byte == kEndOfText) break;
    ++position;
  }
  if (lseek(fd, position, SEEK_SET) < 0) fail("lseek");
  out->fd = fd;
  out->oldBytesLeft = (size_t)(size - position);
  if (out->oldBytesLeft == 0) appendAtEnd(fd);
}

static inline void writeBytes(struct bulletin* out, const char* bytes, size_t count) {
  if (write(out->fd, bytes, count) != (ssize_t)count) fail("write");
  out->column += count;
  if (__builtin_expect(out->oldBytesLeft != 0, 0)) {
    out->oldBytesLeft -= out->oldBytesLeft < count ? out->oldBytesLeft : count;
    if (out->oldBytesLeft == 0) appendAtEnd(out->fd);
  }
}

static inline void add(struct bulletin* out, const char* bytes, size_t length) {
  if (out->length + length > kMaxLineLength) fail("bulletin text too long");
  memcpy(out->text + out->length, bytes, length);
  out->length += length;
}

#define ADD(literal) add(out, literal, sizeof literal - 1)
#define ADD_VALUE(k) add(out, c->values[k], c->lengths[k])

static inline void writeText(struct bulletin* out) {
  if (out->length > 0) writeBytes(out, out->text, out->length);
  out->length = 0;
}

static inline void endLine(struct bulletin* out) {
  writeBytes(out, "\r\n", 2);
  out->column = 0;
}

static inline void padToColumn(struct bulletin* out, size_t n) {
  static const char kSpaces[kPadPieceLength] = "                ";
  size_t target = n - 1;
  if (target < out->column) endLine(out);
  while (out->column < target) {
    size_t left = target - out->column;
    writeBytes(out, kSpaces, left < kPadPieceLength ? left : kPadPieceLength);
  }
}

static inline void addCut(struct bulletin* out, struct text line, size_t startColumn,
                          size_t length) {
  if (startColumn > line.length) return;
  size_t left = line.length - (startColumn - 1);
  add(out, line.bytes + startColumn - 1, left < length ? left : length);
}

static inline int startsWith(struct text line, const char* key) {
  size_t length = strlen(key);
  return line.length >= length && memcmp(line.bytes, key, length) == 0;
}

static void translateLine(struct text line, const struct config* c, struct bulletin* out) {
  while (line.length > 0 && line.bytes[0] == ' ') ++line.bytes, --line.length;
  if (line.length > 0 && line.bytes[0] == '*') {
    ADD("@X07@X0");
    ADD_VALUE(kSeparator);
    ADD("***************************************************************************");
    writeText(out);
  } else if (startsWith(line, "Quillex Sta")) {
    ADD("@X0"), ADD_VALUE(kName), ADD("Quillex @X0"), ADD_VALUE(kText);
    ADD("Started at @X0"), ADD_VALUE(kTime), addCut(out, line, 20, 8), ADD(" @X0");
    ADD_VALUE(kText), ADD(" on "), ADD("@X0"), ADD_VALUE(kTime), addCut(out, line, 32, 8);
    ADD("@X0"), ADD_VALUE(kText), ADD("."), writeText(out);
  } else if (startsWith(line, "Quillex End")) {
    ADD("@X0"), ADD_VALUE(kName), ADD("Quillex @X0"), ADD_VALUE(kText);
    ADD("Ended at @X0"), ADD_VALUE(kTime), addCut(out, line, 18, 8), ADD(" @X0");
    ADD_VALUE(kText), ADD("on @X0"), ADD_VALUE(kTime), addCut(out, line, 30, 8);
    ADD("@X0"), ADD_VALUE(kText), ADD("."), writeText(out);
  } else if (startsWith(line, "Toss/Scan S")) {
    ADD("@X0F    @X0"), ADD_VALUE(kTitle), ADD("Toss/Scan Summary:"), writeText(out);
  } else if (startsWith(line, "Conference ")) {
    ADD("@X0F    @X0"), ADD_VALUE(kConferenceHead);
    ADD("Conference                                @X0"), ADD_VALUE(kImportedHead);
    ADD("Imported  @X0"), ADD_VALUE(kExportedHead), ADD("Exported  @X0");
    ADD_VALUE(kDupesHead), ADD("Dupes"), writeText(out);
  } else {
    ADD("@X0F"), writeText(out);
    padToColumn(out, 9);
    ADD("@X0"), ADD_VALUE(kConference), addCut(out, line, 1, 40), writeText(out);
    padToColumn(out, 55);
    ADD("@X0"), ADD_VALUE(kImported), addCut(out, line, 43, 8), writeText(out);
    padToColumn(out, 69);
    ADD("@X0"), ADD_VALUE(kExported), addCut(out, line, 53, 8), writeText(out);
    padToColumn(out, 83);
    ADD("@X0"), ADD_VALUE(kDupes), addCut(out, line, 63, 8), writeText(out);
  }
  endLine(out);
}

static struct config config;
static struct blockReader reader;
static struct bulletin out;

int main(void) {
  // A file opened on a closed standard descriptor would get what is written there: one poll for
  // the three, and /dev/null on each closed one.
  struct pollfd standard[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (poll(standard, 3, 0) < 0) fail("poll");
  for (int k = 0; k < 3; ++k) {
    if ((standard[k].revents & POLLNVAL) == 0) continue;
    int mode = standard[k].fd == STDIN_FILENO ? O_WRONLY : O_RDONLY;
    if (open("/dev/null", mode | O_NOCTTY) != standard[k].fd) fail("/dev/null");
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGINT, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  int console = open("/dev/tty", O_WRONLY | kOpenFlags);
  if (console >= 0) {
    static const char kClear[] = "\x1b[0;37;40m\x1b[2J\x1b[H";
    if (write(console, kClear, sizeof kClear - 1) < 0) fail("console");
  }
  loadConfig(&config, &reader);
  int log = openExisting(config.values[kLogPath], O_RDONLY);
  struct stat logDetails = detailsOf(log);
  if (S_ISCHR(logDetails.st_mode)) fail("log is a device");
  reader.fd = log;
  readBlockAt(&reader, 0);
  openAppend(&out, config.values[kBulletinPath], &logDetails);
  while (!atEnd(&reader)) translateLine(readLine(&reader), &config, &out);
  // Closed as floor.cpp's handles are, newest first.
  close(out.fd);
  close(log);
  if (console >= 0) close(console);
  return 0;
}
