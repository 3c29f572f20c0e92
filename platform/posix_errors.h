// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

#include "platform/os_result.h"

namespace parmoden::platform {

// Which way the bytes went when a call failed: an I/O error reads as a read or a write fault.
enum class Transfer { Input, Output };

// The refusal, and the device error, that an errno value of the named call stands for.
OsOutcome outcomeOfErrno(int errorCode, Transfer transfer, SystemCall call);

template <typename T>
OsResult<T> refusalOfErrno(int errorCode, Transfer transfer, SystemCall call) {
  return OsResult<T>::failureOf(outcomeOfErrno(errorCode, transfer, call));
}

// A write refused for want of room: a full disk, a file-size limit or the user's quota, which the
// old services told as a disk that took fewer bytes than asked.
bool meansDiskFull(int errorCode);

// The old services told "file not found" from "path not found"; errno alone does not.
int notFoundCode(const std::string& path);

std::string directoryOf(const std::string& path);

}  // namespace parmoden::platform
