pdfcodecs_test(jpeg2000_tests
  ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_color_test.cpp)

# pdfcodec's JPX commands, run as a user would.
if(PDFCODECS_BUILD_TOOLS)
  add_executable(jpx_tool_tests ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_support.cpp ${CMAKE_CURRENT_LIST_DIR}/jpx_tool_test.cpp)
  target_link_libraries(jpx_tool_tests PRIVATE pdfcodecs_objects test_support)
  target_compile_definitions(jpx_tool_tests PRIVATE PDFCODEC_BINARY="$<TARGET_FILE:pdfcodec>")
  pdfcodecs_warnings(jpx_tool_tests)
  add_dependencies(jpx_tool_tests pdfcodec)
  gtest_discover_tests(jpx_tool_tests WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60)
endif()
