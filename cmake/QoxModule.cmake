# SPDX-License-Identifier: MIT
# Shared compile settings for every target of the project. They hold inside
# this build only: installed modules carry just C++20, their include
# directory and, in a sanitizer build, the sanitizers' link flags.
add_library(qox_options INTERFACE)
target_compile_features(qox_options INTERFACE cxx_std_20)
target_include_directories(qox_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/include)
target_compile_options(qox_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wnull-dereference
  $<$<BOOL:${QOX_WERROR}>:-Werror>)
if(QOX_SANITIZE)
  # The instrumentation makes GCC report uninitialised uses that are not
  # there, inside the standard library (std::function in std::regex's
  # automaton); the release build keeps the warning, as an error.
  target_compile_options(qox_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  target_link_options(qox_options INTERFACE -fsanitize=address,undefined)
endif()
# Debian's hardening, as dpkg-buildflags gives it with hardening=+all: the
# stack protector, fortified string and memory functions, format checks,
# full RELRO with BIND_NOW (PIE is the compiler's default there). The build
# type keeps choosing -O and -g. Not for the sanitizer and fuzz builds,
# whose instrumentation is the check there, nor for Debug (fortify needs
# optimisation). --as-needed keeps a program from loading libraries it
# does not call: the tools link no desktop backend, so no SDL2 or X11.
option(QOX_HARDENING "Build with Debian's hardening flags (dpkg-buildflags, hardening=+all)" ON)
if(NOT EMSCRIPTEN)
  target_link_options(qox_options INTERFACE LINKER:--as-needed)
endif()
if(QOX_HARDENING AND NOT EMSCRIPTEN AND NOT QOX_SANITIZE AND NOT QOX_FUZZ)
  find_program(QOX_DPKG_BUILDFLAGS dpkg-buildflags)
  set(qox_hardening_compile -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2)
  set(qox_hardening_link -Wl,-z,relro -Wl,-z,now)
  if(QOX_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                        ${QOX_DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE qox_flags_${kind}
        OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE qox_flags_result)
      if(NOT qox_flags_result EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
      endif()
      separate_arguments(qox_flags_${kind} UNIX_COMMAND "${qox_flags_${kind}}")
      list(FILTER qox_flags_${kind} EXCLUDE REGEX "^-(O.*|g.*)$")
    endforeach()
    set(qox_hardening_compile ${qox_flags_CPPFLAGS} ${qox_flags_CXXFLAGS})
    set(qox_hardening_link ${qox_flags_LDFLAGS})
  endif()
  set(qox_optimised $<NOT:$<CONFIG:Debug>>)
  target_compile_options(qox_options INTERFACE "$<${qox_optimised}:${qox_hardening_compile}>")
  target_link_options(qox_options INTERFACE "$<${qox_optimised}:${qox_hardening_link}>")
  message(STATUS "Hardening: ${qox_hardening_compile} ${qox_hardening_link}")
endif()

# The fuzz configuration: every target instrumented for libFuzzer's coverage
# and under both sanitizers; fuzz/ links the fuzzer's own main.
if(QOX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QOX_FUZZ=ON needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(qox_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(qox_options INTERFACE -fsanitize=address,undefined)
endif()

# qox_module(NAME [DEPS ...] [INTERNAL_HEADERS ...] [NOT_INSTALLED]): one
# static library per module directory, from every .cpp in that directory
# (tests and benchmarks live elsewhere), with the alias qox::NAME. It is
# installed and exported as qox::NAME (see cmake/QoxInstall.cmake) with its
# public headers: every .h below the directory except INTERNAL_HEADERS
# (regular expressions of paths relative to it), under include/qox/NAME/.
# NOT_INSTALLED keeps a module of the programs' own in the build only.
function(qox_module name)
  cmake_parse_arguments(ARG "NOT_INSTALLED" "" "DEPS;SOURCES;INTERNAL_HEADERS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(qox_${name} STATIC ${ARG_SOURCES})
  add_library(qox::${name} ALIAS qox_${name})
  target_link_libraries(qox_${name} PUBLIC $<BUILD_INTERFACE:qox_options> ${ARG_DEPS})
  target_compile_features(qox_${name} PUBLIC cxx_std_20)
  target_include_directories(qox_${name} INTERFACE $<INSTALL_INTERFACE:${QOX_INSTALL_INCLUDEDIR}>)
  if(QOX_SANITIZE)
    target_link_options(qox_${name} INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
  endif()
  set_target_properties(qox_${name} PROPERTIES EXPORT_NAME ${name})
  if(ARG_NOT_INSTALLED)
    return()
  endif()

  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(pattern IN LISTS ARG_INTERNAL_HEADERS)
    list(FILTER headers EXCLUDE REGEX "^${pattern}$")
  endforeach()
  foreach(header IN LISTS headers)
    get_filename_component(subdir ${header} DIRECTORY)
    install(FILES ${header} DESTINATION ${QOX_INSTALL_INCLUDEDIR}/${name}/${subdir} COMPONENT devel)
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QOX_MODULES ${name})
  list(TRANSFORM headers PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_property(GLOBAL APPEND PROPERTY QOX_PUBLIC_HEADERS ${headers})
endfunction()

# qox_program(TARGET): a program of the system (sinewave, keyboard, WOBEdit,
# setup). Installed into libexec/qox/, where the launcher qox-run finds it:
# the programs read their files from the current directory, so they are
# started through it rather than from PATH.
function(qox_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/qox COMPONENT programs)
  set_property(GLOBAL APPEND PROPERTY QOX_PROGRAMS ${target})
endfunction()

# qox_tool(TARGET [NAME NAME] [BUILD_ONLY]): a developers' program
# (tools/), built as NAME (default: TARGET) and installed into bin/ unless
# BUILD_ONLY (a step of the build, such as the asset generators). It
# answers --help and --version (tools/tool_options.h) under that name.
# Installed names start with qox- so that they collide with nobody's.
function(qox_tool target)
  cmake_parse_arguments(ARG "BUILD_ONLY" "NAME" "" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${target})
  endif()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_NAME})
  target_compile_definitions(${target} PRIVATE QOX_TOOL_NAME="${ARG_NAME}")
  set_property(GLOBAL APPEND PROPERTY QOX_BUILT_TOOLS ${target})
  if(ARG_BUILD_ONLY)
    return()
  endif()
  if(NOT ARG_NAME MATCHES "^qox-")
    message(FATAL_ERROR "qox_tool(${target}): an installed tool's name starts with qox- (NAME qox-...)")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  set_property(GLOBAL APPEND PROPERTY QOX_TOOLS ${target})
endfunction()
