# SPDX-License-Identifier: MIT
# The Debian packages, made from the installed tree by `cpack -G DEB` in the
# build directory, with /usr as the prefix:
#
#   qox       the programs, qox-run, the installer's command interpreter,
#             stand-in compiler and sample sources, the assets, the tools
#             (qox-pcxtool is the WOB thumbnailer), their man pages, the
#             menu entries, icons, MIME type, thumbnailer and metainfo
#   qox-dev   the headers, the static libraries (stripped of their debug
#             information), the CMake and pkg-config files: what building
#             on the library needs, which pulls in the -dev packages of what
#             the libraries link, so a desktop user does not get it with
#             the programs
#   qox-doc   the guides, the examples and the HTML API reference
#             (architecture-independent); packaging refuses a build
#             without the reference (cmake --build build --target deb
#             builds it first)
#
# Build them with `cmake --build build --target deb` (the packages' build
# uses dpkg-buildflags' hardening, cmake/QoxModule.cmake).
# The run-time dependencies of qox come from the programs' ELF files
# (dpkg-shlibdeps); qox-dev names qox of the same version (its CMake package
# finds the assets there) and the -dev packages by name.
set(QOX_PACKAGE_MAINTAINER "QOX developers <qox@example.org>" CACHE STRING
  "The Maintainer of the Debian packages (NAME <ADDRESS>)")

set(CPACK_PACKAGE_NAME qox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QOX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "QOX developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Packages are made in the build directory, whatever else that holds.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME qox)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "qox-doc")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "icon editor and demonstrations of a DOS-style VGA windowing library
QOX is a graphics and windowing library for 256-colour super-VGA modes,
written as a real-mode DOS program sees its PC, running here on an emulated
PC of its own in a desktop window (SDL2), headless or in a terminal.
.
This package holds its programs, started from the menu or by qox-run in a
working directory of the user's own: the icon editor WOBEdit (32 x 32 icons
in 256 colours, WOB files), the tone keyboard, the sine wave demonstration
and the text-mode installer with what it copies and runs; the tools for
PCX pictures and WOB icons, with a thumbnailer that shows WOB icons in
file managers.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME qox-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(qox_devel_depends "qox (= ${PROJECT_VERSION}), libpng-dev")
if(QOX_HAVE_SDL)
  string(APPEND qox_devel_depends ", libsdl2-dev")
endif()
if(QOX_HAVE_X11)
  string(APPEND qox_devel_depends ", libx11-dev")
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${qox_devel_depends}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "DOS-style VGA windowing library - development files
QOX is a graphics and windowing library for 256-colour super-VGA modes,
written as a real-mode DOS program sees its PC, running here on an emulated
PC of its own in a desktop window (SDL2), headless or in a terminal.
.
This package holds the static libraries of its modules, their headers, and
the files find_package(qox) and pkg-config read to build programs on it.")

set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_NAME qox-doc)
set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DOCUMENTATION_DESCRIPTION "DOS-style VGA windowing library - documentation
QOX is a graphics and windowing library for 256-colour super-VGA modes,
written as a real-mode DOS program sees its PC, running here on an emulated
PC of its own in a desktop window (SDL2), headless or in a terminal.
.
This package holds the guides (building, writing a program, adding a
widget, the file formats), the example programs and the HTML reference of
the library's API.")

# Static libraries keep no debug information in the package, and no
# comment or note sections; the programs and tools are stripped by
# CPACK_STRIP_FILES. A qox-doc without the HTML reference is refused.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/QoxPackageCheck.cmake)
set(CPACK_QOX_STRIP ${CMAKE_STRIP})

# Every Debian package keeps its changelog.gz and copyright in
# /usr/share/doc/PACKAGE/; both are made from CHANGELOG.md, LICENSE and
# assets/LICENSES.md at build time and installed with each package
# (copyright in Debian's machine-readable format).
set(qox_debian_docs ${PROJECT_BINARY_DIR}/debian-docs)
add_custom_command(OUTPUT ${qox_debian_docs}/changelog.gz ${qox_debian_docs}/copyright
  COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/debian-docs.sh ${PROJECT_SOURCE_DIR}
          "${QOX_PACKAGE_MAINTAINER}" ${qox_debian_docs}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian-docs.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/assets/LICENSES.md
  COMMENT "Writing the Debian changelog and copyright files"
  VERBATIM)
add_custom_target(qox_debian_docs ALL DEPENDS ${qox_debian_docs}/changelog.gz ${qox_debian_docs}/copyright)
foreach(package_component qox:programs qox-dev:devel qox-doc:doc)
  string(REPLACE ":" ";" package_component ${package_component})
  list(GET package_component 0 package)
  list(GET package_component 1 component)
  install(FILES ${qox_debian_docs}/changelog.gz ${qox_debian_docs}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# Debian's own files: lintian overrides for what is so on purpose (each
# says why) and the reference's doc-base registration.
foreach(package_component qox:programs qox-dev:devel)
  string(REPLACE ":" ";" package_component ${package_component})
  list(GET package_component 0 package)
  list(GET package_component 1 component)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/${package}.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package} COMPONENT ${component})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/qox-doc.doc-base
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base RENAME qox-doc.qox-api COMPONENT doc)

# The packages from a build with the API reference.
add_custom_target(deb
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Making the Debian packages in build/packages/"
  VERBATIM)
if(TARGET api_docs)
  add_dependencies(deb api_docs)
endif()

include(CPack)
cpack_add_component_group(runtime)
cpack_add_component_group(development)
cpack_add_component_group(documentation)
foreach(component programs tools desktop)
  cpack_add_component(${component} GROUP runtime)
endforeach()
cpack_add_component(devel GROUP development)
cpack_add_component(doc GROUP documentation)
