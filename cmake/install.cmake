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
