# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# Warnings for every build; -Werror only where a developer or CI asks for it, so that a packager's
# or a user's build with another compiler release is not stopped by a warning that release adds.
option(PARMODEN_WERROR "Treat compiler warnings as errors (developers' and CI builds)" OFF)
# A name that hides another and a conversion that may change a value are written out instead;
# clang++'s -Wconversion takes in -Wsign-conversion, which g++ is asked for by name.
add_compile_options(-Wall -Wextra -Wshadow -Wconversion -Wsign-conversion)
if(PARMODEN_WERROR)
  add_compile_options(-Werror)
endif()

# The hardening Debian builds its packages with: stack protector, fortified libc calls, a
# position-independent executable, read-only relocations and immediate binding.
option(PARMODEN_HARDENING "Build with the hardening flags of Debian's packages" ON)
if(PARMODEN_HARDENING)
  add_compile_options(-fstack-protector-strong)
  # _FORTIFY_SOURCE needs optimisation (glibc warns without it). The sanitizers leave it out:
  # their checks would miss the calls that fortification replaces by checked variants.
  if(NOT PARMODEN_SANITIZE AND NOT PARMODEN_FUZZ)
    add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>"
                        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
  endif()
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_link_options(-Wl,-z,relro)
  # Off only to measure what immediate binding costs at start-up (bench/run_benchmark.py).
  option(PARMODEN_BIND_NOW "Bind every imported symbol at start (-z now, Debian's bindnow)" ON)
  if(PARMODEN_BIND_NOW)
    add_link_options(-Wl,-z,now)
  endif()
endif()
