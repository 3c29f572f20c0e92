// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>

#include "platform/os_result.h"

namespace parmoden::platform {

using Handle = int;

// A write that is the system's own call, for the path that runs once per item of every line: a
// call through a pointer straight to the C library, with no virtual call and no frame of the file
// system's around it. A file system whose writes are not the system's (a test's stand-in, a dry
// run) offers none, and its writes go through its own write as before.
class DirectWrite {
 public:
  using SystemWrite = long (*)(int, const void*, std::size_t);
  // What the file system's own write gives after the system call refused: it reads the error the
  // call left and retries an interrupted one, so the outcome is the same either way.
  using Refused = OsResult<std::size_t> (*)(Handle, const char*, std::size_t);

  constexpr DirectWrite() = default;
  constexpr DirectWrite(SystemWrite write, Refused refused) : write_(write), refused_(refused) {}

  explicit operator bool() const { return write_ != nullptr; }

  OsResult<std::size_t> operator()(Handle handle, const char* bytes, std::size_t count) const {
    long put = write_(handle, bytes, count);
    if (put >= 0) [[likely]]
      return OsResult<std::size_t>::success(static_cast<std::size_t>(put));
    return refused_(handle, bytes, count);
  }

 private:
  SystemWrite write_ = nullptr;
  Refused refused_ = nullptr;
};

}  // namespace parmoden::platform
