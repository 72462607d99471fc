# SPDX-License-Identifier: MIT
# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the installed tree before the
# packages are made: strips the static libraries of their debug
# information, and them and the programs of the comment and note sections
# (as Debian's dh_strip does), and refuses a documentation package without
# the HTML reference.
# The programs and tools, already stripped (CPACK_STRIP_FILES), lose their
# comment and note sections too.
file(GLOB_RECURSE qox_files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS qox_files)
  if(file MATCHES "\\.a$")
    set(qox_strip_options --strip-debug --enable-deterministic-archives)
  elseif(NOT IS_SYMLINK ${file})
    file(READ ${file} qox_magic LIMIT 4 HEX)
    if(NOT qox_magic STREQUAL "7f454c46")
      continue()
    endif()
    set(qox_strip_options "")
  else()
    continue()
  endif()
  execute_process(COMMAND ${CPACK_QOX_STRIP} ${qox_strip_options} --remove-section=.comment --remove-section=.note
                    ${file}
    RESULT_VARIABLE qox_result)
  if(NOT qox_result EQUAL 0)
    message(FATAL_ERROR "cannot strip ${file}")
  endif()
endforeach()

file(GLOB_RECURSE qox_html_index "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/index.html")
list(FILTER qox_html_index INCLUDE REGEX "/share/doc/qox/html/index.html$")
if(NOT qox_html_index)
  message(FATAL_ERROR "qox-doc would hold no HTML reference: build it first "
                      "(cmake --build build --target deb, or -DQOX_API_DOCS=ON)")
endif()
