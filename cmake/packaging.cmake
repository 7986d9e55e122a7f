# Debian packages through CPack (cpack -G DEB in the build folder):
#   orvix-tools    the programs, their manual pages and libdedoda.so.N
#   libdedoda-dev  the header, the libdedoda.so link, dedoda.pc and the CMake
#                  package; depends on orvix-tools of the same version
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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dedoda)
set(CPACK_PACKAGE_VENDOR "The dedoda developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${DEDODA_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DEDODA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME orvix-tools)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
# The library's shlibs entry, and ldconfig run by trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Orvix board flash updater, board simulator and client library
orvixup rewrites the configuration flash of Orvix PCI video boards with the
FPGA image set built into it. orvixsim emulates boards, as a shared-memory
simulator or as device endpoints, so that upgrades can be tried without a
board.@DEDODA_ORVIXINFO_TEXT@

Includes libdedoda, the client library that the programs use.")
set(DEDODA_ORVIXINFO_TEXT "")
if(TARGET orvixinfo)
  set(DEDODA_ORVIXINFO_TEXT " orvixinfo lists the boards and tells which need the upgrade.")
endif()
string(CONFIGURE "${CPACK_COMPONENT_RUNTIME_DESCRIPTION}" CPACK_COMPONENT_RUNTIME_DESCRIPTION @ONLY)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libdedoda-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_ARCHITECTURE_DEPENDS ON)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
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
foreach(component runtime dev)
  string(TOUPPER ${component} upper)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
    COMPONENT ${component})
endforeach()

include(CPack)
