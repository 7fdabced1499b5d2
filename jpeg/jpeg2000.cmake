# JPEG 2000 wrapper and JPX filter functions, on OpenJPEG.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OPENJPEG REQUIRED IMPORTED_TARGET libopenjp2)
target_sources(pdfcodecs_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/jpeg2000.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_opj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpx_filters.cpp)
target_link_libraries(pdfcodecs_objects PUBLIC PkgConfig::OPENJPEG)
