#pragma once

#include <string>

namespace parmoden::atxcat {

// Appends the byte as the character the PC's code page shows for it, encoded in UTF-8; bytes
// below 0x80 are appended unchanged.
void appendCp437Character(std::string& out, unsigned char byte);

}  // namespace parmoden::atxcat
