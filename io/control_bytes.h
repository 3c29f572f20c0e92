// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

// The bytes that structure the text files the run reads and writes.
namespace parmoden::io {

inline constexpr char kTab = 0x09;
inline constexpr char kLineFeed = 0x0A;
inline constexpr char kCarriageReturn = 0x0D;
// Ctrl-Z (SUB) ends the text of a file; what follows it is never read.
inline constexpr char kCtrlZ = 0x1A;
inline constexpr char kSpace = 0x20;
inline constexpr char kQuote = 0x22;
inline constexpr char kComma = 0x2C;

}  // namespace parmoden::io
