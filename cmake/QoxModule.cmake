# Shared compile settings for every target of the project.
add_library(qox_options INTERFACE)
target_compile_features(qox_options INTERFACE cxx_std_20)
target_include_directories(qox_options INTERFACE ${PROJECT_SOURCE_DIR})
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

# qox_module(NAME [DEPS ...]): one static library per module directory, from
# every .cpp in that directory (tests and benchmarks live elsewhere), with the
# alias qox::NAME.
function(qox_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(qox_${name} STATIC ${ARG_SOURCES})
  add_library(qox::${name} ALIAS qox_${name})
  target_link_libraries(qox_${name} PUBLIC qox_options ${ARG_DEPS})
endfunction()
