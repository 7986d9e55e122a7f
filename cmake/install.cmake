include(CMakePackageConfigHelpers)

# Components: "library" (libdedoda.so.N, or the DLL), "runtime" (programs and
# what serves them) and "dev" (header, libdedoda.so link, pkg-config and
# CMake files), one package each.
install(TARGETS dedoda EXPORT dedodaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS orvixup orvixinfo orvixsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

install(EXPORT dedodaTargets NAMESPACE dedoda:: FILE dedodaTargets.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dedoda COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/dedodaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/dedodaConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dedoda)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dedodaConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dedodaConfig.cmake ${PROJECT_BINARY_DIR}/dedodaConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dedoda COMPONENT dev)

# dedoda.pc finds the prefix relative to its own folder, so the installed
# tree can be moved; the way up depends on how deep the library folder is.
file(RELATIVE_PATH DEDODA_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" DEDODA_PC_TO_PREFIX "${DEDODA_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/dedoda.pc.in ${PROJECT_BINARY_DIR}/dedoda.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dedoda.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
