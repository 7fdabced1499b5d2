include(CMakePackageConfigHelpers)

install(TARGETS pdfcodecs pdfcodecs_platform EXPORT pdfcodecsTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY include/pdfcodecs DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT pdfcodecsTargets NAMESPACE pdfcodecs:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/pdfcodecs)

configure_package_config_file(cmake/pdfcodecsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/pdfcodecsConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/pdfcodecs)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pdfcodecsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pdfcodecsConfig.cmake ${PROJECT_BINARY_DIR}/pdfcodecsConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/pdfcodecs)

# The .pc file finds the prefix from its own place, so that
# `cmake --install --prefix DIR` gives a working file too.
file(RELATIVE_PATH PDFCODECS_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
configure_file(cmake/pdfcodecs.pc.in ${PROJECT_BINARY_DIR}/pdfcodecs.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pdfcodecs.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
