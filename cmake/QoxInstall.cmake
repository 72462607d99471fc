# SPDX-License-Identifier: MIT
# What `cmake --install` puts where, and the package other projects find:
#
#   lib/libqox_MODULE.a                 the module libraries
#   include/qox/MODULE/...              their public headers
#   lib/cmake/qox/                      find_package(qox): qox::platform,
#                                       qox::graphics, qox::qox, qox::widgets
#   lib/pkgconfig/qox.pc                the same for pkg-config
#   libexec/qox/                        the programs, started by qox-run
#   bin/                                the tools and qox-run
#   share/qox/                          the run-time assets (font, theme,
#                                       wallpaper, cursor pictures)
#   share/doc/qox/                      README, CHANGELOG, CONTRIBUTING and docs/
#   share/applications/, share/icons/,  the desktop's menu entries, their
#   share/mime/, share/thumbnailers/    icons, the WOB file type and its
#                                       thumbnailer (assets/desktop/)
include(CMakePackageConfigHelpers)
if(NOT QOX_HAVE_X11)
  set(QOX_HAVE_X11 OFF)
endif()

get_property(qox_modules GLOBAL PROPERTY QOX_MODULES)
set(qox_module_targets "")
foreach(module IN LISTS qox_modules)
  list(APPEND qox_module_targets qox_${module})
endforeach()
install(TARGETS ${qox_module_targets} EXPORT qoxTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT devel
  INCLUDES DESTINATION ${QOX_INSTALL_INCLUDEDIR})

set(QOX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qox)
install(EXPORT qoxTargets NAMESPACE qox:: DESTINATION ${QOX_CMAKE_DIR} COMPONENT devel)
set(QOX_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/qox)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qoxConfig.cmake.in
  ${PROJECT_BINARY_DIR}/qoxConfig.cmake
  INSTALL_DESTINATION ${QOX_CMAKE_DIR}
  PATH_VARS QOX_INSTALL_DATADIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qoxConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qoxConfig.cmake ${PROJECT_BINARY_DIR}/qoxConfigVersion.cmake
  DESTINATION ${QOX_CMAKE_DIR} COMPONENT devel)

# pkg-config: the libraries in link order, the highest module first, and
# what they need; relocatable (the prefix is found from the file's place).
set(QOX_PC_LIBS "")
foreach(module widgets qox graphics platform)
  if(module IN_LIST qox_modules)
    string(APPEND QOX_PC_LIBS " -lqox_${module}")
  endif()
endforeach()
set(QOX_PC_REQUIRES "libpng")
set(QOX_PC_CFLAGS "")
if(QOX_HAVE_SDL)
  string(APPEND QOX_PC_REQUIRES " sdl2")
  set(QOX_PC_CFLAGS " -DQOX_HAVE_SDL")
endif()
if(QOX_HAVE_X11)
  string(APPEND QOX_PC_REQUIRES " x11")
endif()
set(QOX_PC_EXTRA_LIBS "${CMAKE_DL_LIBS}")
if(QOX_PC_EXTRA_LIBS)
  set(QOX_PC_EXTRA_LIBS " -l${QOX_PC_EXTRA_LIBS}")
endif()
if(QOX_SANITIZE)
  string(APPEND QOX_PC_EXTRA_LIBS " -fsanitize=address,undefined")
endif()
file(RELATIVE_PATH QOX_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" QOX_PC_TO_PREFIX "${QOX_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/qox.pc.in ${PROJECT_BINARY_DIR}/qox.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qox.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT devel)

# The launcher, with the places it finds programs and assets relative to
# its own (so that a prefix can be moved).
file(RELATIVE_PATH QOX_RUN_TO_PROGRAMS ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/qox)
file(RELATIVE_PATH QOX_RUN_TO_ASSETS ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/qox)
configure_file(${PROJECT_SOURCE_DIR}/tools/qox-run.in ${PROJECT_BINARY_DIR}/qox-run @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(PROGRAMS ${PROJECT_BINARY_DIR}/qox-run DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  ${PROJECT_SOURCE_DIR}/CONTRIBUTING.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT doc
  FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "man" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT doc)
