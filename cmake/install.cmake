include(CMakePackageConfigHelpers)

install(TARGETS dedoda EXPORT dedodaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS orvixup orvixsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS orvixinfo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT dedodaTargets NAMESPACE dedoda:: FILE dedodaTargets.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dedoda)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/dedodaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/dedodaConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dedoda)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dedodaConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dedodaConfig.cmake ${PROJECT_BINARY_DIR}/dedodaConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dedoda)

configure_file(${PROJECT_SOURCE_DIR}/cmake/dedoda.pc.in ${PROJECT_BINARY_DIR}/dedoda.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dedoda.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The install tree as a zip file (cpack -G ZIP): what the Windows edition's
# users copy to their PC.
set(CPACK_PACKAGE_NAME dedoda)
set(CPACK_PACKAGE_VENDOR "Orvix")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "orvixup, orvixsim and the dedoda client library")
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
include(CPack)
