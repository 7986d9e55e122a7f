# Debian packages through CPack (cpack -G DEB in the build folder), one per
# install component, as Debian's library policy wants them:
#   libdedoda4     (component "library") the shared library libdedoda.so.4,
#                  with its shlibs and symbols files and the ldconfig trigger
#   orvix-tools    (component "runtime") the programs, their manual pages and
#                  whatever else serves them at run time; depends on libdedoda4
#   libdedoda-dev  (component "dev") the header, the libdedoda.so link,
#                  dedoda.pc and the CMake package; depends on libdedoda4 of
#                  the same version
# Configure with -DCMAKE_INSTALL_PREFIX=/usr so that the library lands in
# /usr/lib/<multiarch>, where Debian expects it.
if(WIN32)
  # The Windows edition: the whole install tree as one zip file
  # (dedoda-<version>-win64.zip or -win32.zip), to copy to a Windows PC.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME dedoda)
  set(CPACK_PACKAGE_VENDOR "The dedoda developers")
  set(CPACK_STRIP_FILES ON)
  # README.txt at the top of the tree, beside bin: what each program does,
  # how to run it, its exit statuses. CRLF line ends, so that every Windows
  # editor shows its lines.
  math(EXPR DEDODA_ZIP_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/README.txt.in ${PROJECT_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION . COMPONENT runtime)
  include(CPack)
  return()
endif()

set(DEDODA_SOVERSION 4)
set(DEDODA_MAINTAINER "The dedoda developers <dedoda@example.org>")
set(DEDODA_LIBRARY_PACKAGE libdedoda${DEDODA_SOVERSION})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dedoda)
set(CPACK_PACKAGE_VENDOR "The dedoda developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${DEDODA_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL library runtime dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DEDODA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The library: its shlibs entry (a program built against this release needs
# this release or a later one of the same SONAME), its symbols file, and
# ldconfig run by trigger.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${DEDODA_LIBRARY_PACKAGE})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
file(WRITE ${PROJECT_BINARY_DIR}/debian/${DEDODA_LIBRARY_PACKAGE}/shlibs
  "libdedoda ${DEDODA_SOVERSION} ${DEDODA_LIBRARY_PACKAGE} (>= ${PROJECT_VERSION})\n")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
  "Client library for Orvix PCI video boards
libdedoda is the board maker's client library of Orvix PCI video boards: the
kx_ C API of dedoda.h, through which programs open boards, query them and
program their configuration flash. It reaches real boards through their
kernel driver, and emulated ones through the orvixsim simulator.")

# The symbols file lists every exported symbol of the built library with the
# version that has it (dpkg-gensymbols); where the tool is missing (a build
# outside Debian) the package carries the shlibs file alone.
set(DEDODA_LIBRARY_CONTROL ${PROJECT_SOURCE_DIR}/cmake/debian/triggers
  ${PROJECT_BINARY_DIR}/debian/${DEDODA_LIBRARY_PACKAGE}/shlibs)
find_program(DEDODA_GENSYMBOLS dpkg-gensymbols)
if(DEDODA_GENSYMBOLS)
  set(DEDODA_SYMBOLS_DIR ${PROJECT_BINARY_DIR}/debian/${DEDODA_LIBRARY_PACKAGE})
  add_custom_command(OUTPUT ${DEDODA_SYMBOLS_DIR}/symbols
    COMMAND ${DEDODA_GENSYMBOLS} -q -c0 -p${DEDODA_LIBRARY_PACKAGE} -v${PROJECT_VERSION}
      -e$<TARGET_FILE:dedoda> -O${DEDODA_SYMBOLS_DIR}/symbols
    DEPENDS dedoda
    WORKING_DIRECTORY ${DEDODA_SYMBOLS_DIR}
    COMMENT "Listing the symbols of ${DEDODA_LIBRARY_PACKAGE}"
    VERBATIM)
  add_custom_target(dedoda_symbols ALL DEPENDS ${DEDODA_SYMBOLS_DIR}/symbols)
  list(APPEND DEDODA_LIBRARY_CONTROL ${DEDODA_SYMBOLS_DIR}/symbols)
endif()
# CPack would add maintainer scripts that call ldconfig besides the trigger,
# unless the package names scripts of its own: naming scripts that do not
# exist keeps the package without any.
list(APPEND DEDODA_LIBRARY_CONTROL ${PROJECT_BINARY_DIR}/debian/no-scripts/postinst
  ${PROJECT_BINARY_DIR}/debian/no-scripts/postrm)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA "${DEDODA_LIBRARY_CONTROL}")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME orvix-tools)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
set(CPACK_COMPONENT_RUNTIME_DEPENDS library)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Orvix board flash updater and board simulator
orvixup rewrites the configuration flash of Orvix PCI video boards with the
FPGA image set built into it. orvixsim emulates boards, as a shared-memory
simulator or as device endpoints, so that upgrades can be tried without a
board.@DEDODA_ORVIXINFO_TEXT@")
set(DEDODA_ORVIXINFO_TEXT "")
if(TARGET orvixinfo)
  set(DEDODA_ORVIXINFO_TEXT " orvixinfo lists the boards and tells which need the upgrade.")
endif()
string(CONFIGURE "${CPACK_COMPONENT_RUNTIME_DESCRIPTION}" CPACK_COMPONENT_RUNTIME_DESCRIPTION @ONLY)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libdedoda-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_ARCHITECTURE_DEPENDS ON)
set(CPACK_COMPONENT_DEV_DEPENDS library)
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "Development files of libdedoda, the Orvix board client library
The C header dedoda.h of the kx_ API, the libdedoda.so link, the pkg-config
file dedoda.pc and the CMake package dedoda (target dedoda::dedoda).")

# Each package carries its copyright and changelog, as Debian requires.
include(${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake)
find_program(DEDODA_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND ${DEDODA_GZIP} -9n -c ${PROJECT_BINARY_DIR}/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog VERBATIM)
add_custom_target(dedoda_package_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
foreach(component library runtime dev)
  string(TOUPPER ${component} upper)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
    COMPONENT ${component})
endforeach()

include(CPack)
