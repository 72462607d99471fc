# The Debian packages, made from the installed tree by `cpack -G DEB` in the
# build directory, with /usr as the prefix:
#
#   qox       the programs, qox-run, the assets, the tools (pcxtool is the
#             WOB thumbnailer), the menu entries, icons, MIME type and
#             thumbnailer, and the documentation
#   qox-dev   the headers, the static libraries, the CMake and pkg-config
#             files: what building on the library needs, which pulls in the
#             -dev packages of what the libraries link, so a desktop user
#             does not get it with the programs
#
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
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "icon editor and demonstrations of a DOS-style VGA windowing library
QOX is a graphics and windowing library for 256-colour super-VGA modes,
written as a real-mode DOS program sees its PC, running here on an emulated
PC of its own in a desktop window (SDL2), headless or in a terminal.
.
This package holds its programs, started from the menu or by qox-run in a
working directory of the user's own: the icon editor WOBEdit (32 x 32 icons
in 256 colours, WOB files), the tone keyboard, the sine wave demonstration
and the text-mode installer; the tools for PCX pictures, WOB icons and
fonts; a thumbnailer that shows WOB icons in file managers; and the
documentation.")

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

# Every Debian package keeps its changelog.gz and copyright in
# /usr/share/doc/PACKAGE/; both are made from CHANGELOG.md and
# assets/LICENSES.md at build time and installed with each package.
set(qox_debian_docs ${PROJECT_BINARY_DIR}/debian-docs)
add_custom_command(OUTPUT ${qox_debian_docs}/changelog.gz ${qox_debian_docs}/copyright
  COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/debian-docs.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${PROJECT_SOURCE_DIR}/assets/LICENSES.md "${QOX_PACKAGE_MAINTAINER}" ${qox_debian_docs}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian-docs.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${PROJECT_SOURCE_DIR}/assets/LICENSES.md
  COMMENT "Writing the Debian changelog and copyright files"
  VERBATIM)
add_custom_target(qox_debian_docs ALL DEPENDS ${qox_debian_docs}/changelog.gz ${qox_debian_docs}/copyright)
install(FILES ${qox_debian_docs}/changelog.gz ${qox_debian_docs}/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qox COMPONENT doc)
install(FILES ${qox_debian_docs}/changelog.gz ${qox_debian_docs}/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qox-dev COMPONENT devel)

include(CPack)
cpack_add_component_group(runtime)
cpack_add_component_group(development)
foreach(component programs tools doc desktop)
  cpack_add_component(${component} GROUP runtime)
endforeach()
cpack_add_component(devel GROUP development)
