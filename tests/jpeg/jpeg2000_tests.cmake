pdfcodecs_test(jpeg2000_tests
  ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_color_test.cpp)
