# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# The sanitizers of the checked builds, written once for the sanitized tree and the fuzzers.
set(PARMODEN_SANITIZE_COMPILE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
set(PARMODEN_SANITIZE_LINK_FLAGS -fsanitize=address,undefined)
