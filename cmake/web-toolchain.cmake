# SPDX-License-Identifier: MIT
# The browser build's toolchain: Emscripten's own CMake platform, found
# beside em++ (Debian's package puts it in /usr/share/emscripten). Used by
# the preset "web" (CMakePresets.json) and scripts/web.sh.
find_program(QOX_EMXX em++ REQUIRED)
get_filename_component(qox_emxx_real "${QOX_EMXX}" REALPATH)
get_filename_component(qox_emscripten_root "${qox_emxx_real}" DIRECTORY)
set(qox_emscripten_toolchain "${qox_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
if(NOT EXISTS "${qox_emscripten_toolchain}")
  message(FATAL_ERROR "Emscripten's CMake platform file is not at ${qox_emscripten_toolchain}: "
    "install Debian's emscripten (bash scripts/web.sh does)")
endif()
include("${qox_emscripten_toolchain}")

# The programs end through C++ exceptions (the run-time's halt), which
# Emscripten leaves out unless asked: WebAssembly's own, which cost nothing
# until one is thrown (Emscripten's JavaScript form goes through the page at
# every call that may throw). SIMD lets the span loops vectorise as the
# desktop's AVX2 clones do; bulk memory makes large copies and fills single
# instructions.
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions -mbulk-memory -msimd128")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -mbulk-memory -msimd128")
