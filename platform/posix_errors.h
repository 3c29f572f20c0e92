#pragma once

#include <string>

#include "platform/os_result.h"

namespace parmoden::platform {

// Which way the bytes went when a call failed: an I/O error reads as a read or a write fault.
enum class Transfer { Input, Output };

// The refusal, and the device error, that an errno value stands for.
OsResult failureOf(int errorCode, Transfer transfer);

std::string directoryOf(const std::string& path);

}  // namespace parmoden::platform
